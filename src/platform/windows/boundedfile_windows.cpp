#include "platform/boundedfile.h"

#include "platform/windows/winhandle.h"

#include <QFile>

#include <limits>

#include <fcntl.h>
#include <io.h>

namespace {

// What one read asks for at most.
constexpr qint64 chunkBytes = 64 * 1024;

// A handle of the regular file at path, or none with why. A pipe, a console or a device in its
// place is refused before anything is read from it.
HANDLE openRegular(const QString &path, QString *why)
{
    if (path.isEmpty()) {
        *why = QStringLiteral("no file is named");
        return nullptr;
    }
    const std::wstring native = platform::nativePath(path);
    HANDLE file = ::CreateFileW(native.c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *why = platform::systemErrorText(::GetLastError());
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    const DWORD type = ::GetFileType(file);
    if (type != FILE_TYPE_DISK) {
        *why = type == FILE_TYPE_PIPE ? QStringLiteral("it is a named pipe")
                                      : QStringLiteral("it is a device");
    } else if (!::GetFileInformationByHandle(file, &info)) {
        *why = platform::systemErrorText(::GetLastError());
    } else if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        *why = QStringLiteral("it is a folder");
    } else {
        return file;
    }
    ::CloseHandle(file);
    return nullptr;
}

} // namespace

namespace platform {

bool openRegularFile(const QString &path, QFile &file, QString *why)
{
    QString problem;
    WinHandle opened(openRegular(path, &problem));
    if (!opened) {
        if (why)
            *why = problem;
        return false;
    }
    // The C library's descriptor takes the handle over, and the file object the descriptor.
    const int descriptor
        = _open_osfhandle(reinterpret_cast<intptr_t>(opened.get()), _O_RDONLY | _O_BINARY);
    if (descriptor < 0) {
        if (why)
            *why = QStringLiteral("it could not be opened");
        return false;
    }
    opened.release();
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        if (why)
            *why = file.errorString();
        _close(descriptor);
        return false;
    }
    return true;
}

BoundedRead readBoundedFile(const QString &path, qint64 limit)
{
    BoundedRead read;
    const WinHandle file(openRegular(path, &read.why));
    if (!file)
        return read;
    limit = qBound<qint64>(0, limit, std::numeric_limits<int>::max() - 1);
    // One byte past the limit tells whether the file holds more; the memory grows with what
    // the file holds, not with the limit.
    const qint64 wanted = limit + 1;
    qint64 used = 0;
    while (used < wanted) {
        const qint64 room = qMin(chunkBytes, wanted - used);
        read.bytes.resize(int(used + room));
        DWORD got = 0;
        if (!::ReadFile(file.get(), read.bytes.data() + used, DWORD(room), &got, nullptr)) {
            read.why = systemErrorText(::GetLastError());
            read.bytes.clear();
            return read;
        }
        used += got;
        if (got == 0)
            break;
    }
    read.cut = used > limit;
    read.bytes.resize(int(qMin(used, limit)));
    read.ok = true;
    return read;
}

QString regularFileProblem(const QString &path)
{
    QString why;
    const WinHandle file(openRegular(path, &why));
    return file ? QString() : why;
}

} // namespace platform
