#include "platform/heldfile.h"

#include "platform/windows/winhandle.h"

#include <QDir>

namespace {

HANDLE handleOf(platform::NativeHandle held)
{
    return reinterpret_cast<HANDLE>(held);
}

} // namespace

namespace platform {

HeldFile::~HeldFile()
{
    if (isOpen())
        ::CloseHandle(handleOf(held));
}

// Others may read the file meanwhile, but not write, move or delete it: the name keeps naming
// this very file for as long as it is held.
bool HeldFile::open(const QString &path)
{
    if (isOpen()) {
        ::CloseHandle(handleOf(held));
        held = noNativeHandle;
    }
    const std::wstring native = nativePath(path);
    WinHandle file(::CreateFileW(native.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) {
        error = systemErrorText(::GetLastError());
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (::GetFileType(file.get()) != FILE_TYPE_DISK
        || !::GetFileInformationByHandle(file.get(), &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        error = QStringLiteral("not a regular file");
        return false;
    }
    held = reinterpret_cast<NativeHandle>(file.release());
    openedPath = path;
    error.clear();
    return true;
}

qint64 HeldFile::size() const
{
    LARGE_INTEGER size = {};
    if (!isOpen() || !::GetFileSizeEx(handleOf(held), &size))
        return -1;
    return size.QuadPart;
}

qint64 HeldFile::readAt(qint64 offset, char *data, qint64 length) const
{
    qint64 done = 0;
    while (done < length) {
        OVERLAPPED at = {};
        const quint64 position = quint64(offset + done);
        at.Offset = DWORD(position & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(position >> 32);
        const DWORD wanted = DWORD(qMin<qint64>(length - done, 1 << 30));
        DWORD got = 0;
        if (!::ReadFile(handleOf(held), data + done, wanted, &got, &at))
            return ::GetLastError() == ERROR_HANDLE_EOF ? done : -1;
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

QString HeldFile::nameInChild() const
{
    return QDir::toNativeSeparators(openedPath);
}

} // namespace platform
