#include "platform/lockedfile.h"

#include "platform/userfolder.h"
#include "platform/windows/winhandle.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QThread>

namespace {

// A writer holds the lock for one short write; a lock held longer belongs to a program that hangs.
constexpr int writeLockWaitMs = 10000;
constexpr int readLockWaitMs = 2000;
// What one read may hold in memory at most, whatever the caller asks for.
constexpr qint64 maxTailBytes = 256 << 20;

QString lastError(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ")
        + platform::systemErrorText(::GetLastError());
}

bool lock(HANDLE file, DWORD flags, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    for (;;) {
        OVERLAPPED whole = {};
        if (::LockFileEx(file, flags | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD, &whole))
            return true;
        if (::GetLastError() != ERROR_LOCK_VIOLATION || deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
}

// The file at path, not a link in its place and nothing but a file on disk.
HANDLE openPlain(const QString &path, DWORD access, DWORD disposition, QString *error)
{
    const std::wstring native = platform::nativePath(path);
    HANDLE file = ::CreateFileW(native.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
        disposition, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = lastError("open");
        return nullptr;
    }
    BY_HANDLE_FILE_INFORMATION info = {};
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info)
        || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT))) {
        *error = QStringLiteral("it is not a plain file");
        ::CloseHandle(file);
        return nullptr;
    }
    return file;
}

qint64 sizeOf(HANDLE file)
{
    LARGE_INTEGER size = {};
    return ::GetFileSizeEx(file, &size) ? size.QuadPart : -1;
}

bool readAt(HANDLE file, qint64 offset, char *data, qint64 length, qint64 &done)
{
    done = 0;
    while (done < length) {
        OVERLAPPED at = {};
        at.Offset = DWORD(quint64(offset + done) & 0xFFFFFFFFu);
        at.OffsetHigh = DWORD(quint64(offset + done) >> 32);
        DWORD got = 0;
        if (!::ReadFile(file, data + done, DWORD(length - done), &got, &at))
            return ::GetLastError() == ERROR_HANDLE_EOF;
        if (got == 0)
            break;
        done += got;
    }
    return true;
}

bool writeAt(HANDLE file, qint64 offset, const QByteArray &bytes)
{
    OVERLAPPED at = {};
    at.Offset = DWORD(quint64(offset) & 0xFFFFFFFFu);
    at.OffsetHigh = DWORD(quint64(offset) >> 32);
    DWORD written = 0;
    return ::WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, &at)
        && written == DWORD(bytes.size());
}

void cutBack(HANDLE file, qint64 size)
{
    LARGE_INTEGER at = {};
    at.QuadPart = size;
    if (::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(file))
        ::FlushFileBuffers(file);
}

} // namespace

namespace platform {

bool appendLocked(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(path).path();
    if (!makeUserPath(folder)) {
        *error = QStringLiteral("the folder %1 could not be made").arg(folder);
        return false;
    }
    const WinHandle file(openPlain(path, GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS, error));
    if (!file)
        return false;
    if (!lock(file.get(), LOCKFILE_EXCLUSIVE_LOCK, writeLockWaitMs)) {
        *error = ::GetLastError() == ERROR_LOCK_VIOLATION
            ? QStringLiteral("another program holds it locked")
            : lastError("lock");
        return false;
    }
    // The size is read under the lock: another writer may have added to it meanwhile.
    const qint64 sizeBefore = sizeOf(file.get());
    if (sizeBefore < 0) {
        *error = lastError("size");
        return false;
    }
    QByteArray piece;
    char last = '\n';
    qint64 got = 0;
    if (sizeBefore > 0 && readAt(file.get(), sizeBefore - 1, &last, 1, got) && got == 1
        && last != '\n')
        piece += '\n';
    piece += bytes;
    if (!writeAt(file.get(), sizeBefore, piece) || !::FlushFileBuffers(file.get())) {
        *error = lastError("write");
        cutBack(file.get(), sizeBefore);
        return false;
    }
    return true;
}

bool readPieceLocked(const QString &path, qint64 end, qint64 maxBytes, QByteArray *bytes,
    qint64 *start, qint64 *fileSize, QString *error)
{
    // Emptied without giving back its room: a reader of many pieces reads them into one buffer.
    bytes->resize(0);
    *start = 0;
    *fileSize = 0;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    const WinHandle file(openPlain(path, GENERIC_READ, OPEN_EXISTING, error));
    if (!file)
        return false;
    // A writer that keeps the lock too long does not stop the reading: lines are appended whole
    // or cut back, and a line met half written is skipped like any damaged one.
    lock(file.get(), 0, readLockWaitMs);
    const qint64 size = sizeOf(file.get());
    if (size < 0) {
        *error = lastError("size");
        return false;
    }
    *fileSize = size;
    const qint64 until = end < 0 ? size : qMin(end, size);
    const qint64 from = qMax<qint64>(0, until - qBound<qint64>(0, maxBytes, maxTailBytes));
    *start = from;
    bytes->resize(int(until - from));
    qint64 done = 0;
    if (!readAt(file.get(), from, bytes->data(), bytes->size(), done)) {
        *error = lastError("read");
        bytes->resize(0);
        return false;
    }
    bytes->resize(int(done));
    return true;
}

} // namespace platform
