#include "platform/instanceguard.h"

#include "platform/userfolder.h"
#include "platform/windows/usersid.h"
#include "platform/windows/winhandle.h"

#include <QDir>
#include <QSocketNotifier>

namespace {

const char lockName[] = "renderTest.lock";

HANDLE handleOf(platform::NativeHandle held)
{
    return reinterpret_cast<HANDLE>(held);
}

} // namespace

namespace platform {

InstanceGuard::InstanceGuard() = default;

InstanceGuard::~InstanceGuard()
{
    if (held != noNativeHandle)
        ::CloseHandle(handleOf(held));
}

// The lock is the system's byte-range lock on the file, which goes with the handle, however the
// holder ends. The handle is not inherited: a program the benchmark starts never holds it.
InstanceGuard::Outcome InstanceGuard::acquire(const QString &folder, QString *why)
{
    if (held != noNativeHandle)
        return Outcome::Taken;
    const UserFolder own = ownFolder(folder);
    if (own.path.isEmpty()) {
        if (why)
            *why = own.refusal;
        return Outcome::Unavailable;
    }
    const QString lockFile = own.path + QLatin1Char('/') + QLatin1String(lockName);
    const std::wstring native = nativePath(lockFile);
    WinHandle file(::CreateFileW(native.c_str(), GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
        FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || ::GetFileType(file.get()) != FILE_TYPE_DISK) {
        if (why)
            *why = QDir::toNativeSeparators(lockFile) + QStringLiteral(": ")
                + (file ? QStringLiteral("it is not a regular file")
                        : systemErrorText(::GetLastError()));
        return Outcome::Unavailable;
    }
    OVERLAPPED whole = {};
    if (!::LockFileEx(
            file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &whole)) {
        const DWORD error = ::GetLastError();
        if (error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING)
            return Outcome::HeldElsewhere;
        if (why)
            *why = QDir::toNativeSeparators(lockFile) + QStringLiteral(": ")
                + systemErrorText(error);
        return Outcome::Unavailable;
    }
    held = reinterpret_cast<NativeHandle>(file.release());
    where = lockFile;
    return Outcome::Taken;
}

// A mutex of the user's session: the system drops it with its holder, and no other user's
// program can make or take one in that session's namespace.
InstanceGuard::Outcome InstanceGuard::acquireNamed(
    const QString &name, const QString &, QString *why)
{
    if (held != noNativeHandle)
        return Outcome::Taken;
    const QString full = QStringLiteral("Local\\") + name;
    HANDLE mutex = ::CreateMutexW(nullptr, FALSE, reinterpret_cast<const wchar_t *>(full.utf16()));
    const DWORD error = ::GetLastError();
    if (!mutex) {
        if (why)
            *why = full + QStringLiteral(": ") + systemErrorText(error);
        return error == ERROR_ACCESS_DENIED ? Outcome::HeldElsewhere : Outcome::Unavailable;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return Outcome::HeldElsewhere;
    }
    held = reinterpret_cast<NativeHandle>(mutex);
    where = full;
    return Outcome::Taken;
}

QString userGuardName()
{
    return QStringLiteral("VexaBenchmark.renderTest.") + currentUserSid();
}

QString userRuntimeFolder()
{
    return QString();
}

} // namespace platform
