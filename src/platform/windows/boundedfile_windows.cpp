#include "platform/boundedfile.h"

#include "platform/windows/winhandle.h"

namespace {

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

BoundedRead readBoundedFile(const QString &path, qint64 limit)
{
    BoundedRead read;
    const WinHandle file(openRegular(path, &read.why));
    if (!file)
        return read;
    // One byte past the limit tells whether the file holds more.
    QByteArray bytes(int(qBound<qint64>(0, limit + 1, 1 << 30)), '\0');
    qint64 done = 0;
    while (done < bytes.size()) {
        DWORD got = 0;
        if (!::ReadFile(
                file.get(), bytes.data() + done, DWORD(bytes.size() - done), &got, nullptr)) {
            read.why = systemErrorText(::GetLastError());
            return read;
        }
        if (got == 0)
            break;
        done += got;
    }
    read.cut = done > limit;
    bytes.truncate(int(qMin(done, limit)));
    read.bytes = bytes;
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
