#include "platform/lockedfile.h"

#include "platform/linux/descriptor.h"

#include "platform/userfolder.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A writer holds the lock for one short write; a lock held longer belongs to a program that hangs.
constexpr int writeLockWaitMs = 10000;
constexpr int readLockWaitMs = 2000;
// What one read may hold in memory at most, whatever the caller asks for.
constexpr qint64 maxTailBytes = 256 << 20;

QString systemError(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ")
        + QString::fromLocal8Bit(std::strerror(errno));
}

bool lock(int fd, int operation, int waitMs)
{
    QDeadlineTimer deadline(waitMs);
    while (::flock(fd, operation | LOCK_NB) != 0) {
        if ((errno != EWOULDBLOCK && errno != EINTR) || deadline.hasExpired())
            return false;
        QThread::msleep(10);
    }
    return true;
}

bool writeAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (written == 0) {
            errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

QString notAPlainFile(const struct stat &info)
{
    if (S_ISLNK(info.st_mode))
        return QStringLiteral("it is a link");
    return S_ISDIR(info.st_mode) ? QStringLiteral("it is a folder")
                                 : QStringLiteral("it is not a plain file");
}

QString openError()
{
    if (errno == EISDIR)
        return QStringLiteral("it is a folder");
    // O_NOFOLLOW: a link in the file's place could send the lines into another's file.
    if (errno == ELOOP)
        return QStringLiteral("it is a link");
    return systemError("open");
}

// The file's folder holds the user's own lines: it must be the user's, and no one else may
// write into it, or another could swap the file for a link or a file of theirs. Missing, it is
// made for the user alone when made is true, else it holds nothing yet (exists false).
bool folderIsTheUsers(const QString &path, bool make, bool *exists, QString *error)
{
    *exists = true;
    if (!QDir::isAbsolutePath(path)) {
        *error = QStringLiteral("it names no folder");
        return false;
    }
    const QString folder = QFileInfo(path).absolutePath();
    if (make) {
        if (!makeUserPath(QFileInfo(folder).absolutePath())) {
            *error = QStringLiteral("the folder %1 could not be made").arg(folder);
            return false;
        }
    } else {
        struct stat info = {};
        if (::lstat(QFile::encodeName(folder).constData(), &info) != 0 && errno == ENOENT) {
            *exists = false;
            return true;
        }
    }
    const UserFolder own
        = ownFolder(folder, make ? FolderUse::MadeOnFirstUse : FolderUse::OnlyIfThere);
    if (own.path.isEmpty()) {
        *error = QStringLiteral("the folder ") + own.refusal;
        return false;
    }
    return true;
}

} // namespace

bool appendLocked(const QString &path, const QByteArray &bytes, QString *error)
{
    bool folderExists = true;
    if (!folderIsTheUsers(path, true, &folderExists, error))
        return false;
    const QByteArray encoded = QFile::encodeName(path);
    struct stat info = {};
    if (::lstat(encoded.constData(), &info) == 0 && !S_ISREG(info.st_mode)) {
        *error = notAPlainFile(info);
        return false;
    }
    // Read as well, for the end of the last line. Not blocking: a pipe that took the file's place
    // meanwhile would otherwise wait for a reader for ever.
    const Descriptor file(::open(encoded.constData(),
        O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY, 0600));
    if (file.get() < 0) {
        *error = openError();
        return false;
    }
    if (::fstat(file.get(), &info) != 0) {
        *error = systemError("stat");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = notAPlainFile(info);
        return false;
    }
    if (!lock(file.get(), LOCK_EX, writeLockWaitMs)) {
        *error = errno == EWOULDBLOCK ? QStringLiteral("another program holds it locked")
                                      : systemError("lock");
        return false;
    }
    // The size is read again under the lock: another writer may have added to it meanwhile.
    if (::fstat(file.get(), &info) != 0) {
        *error = systemError("stat");
        return false;
    }
    const off_t sizeBefore = info.st_size;
    QByteArray piece;
    char last = '\n';
    if (sizeBefore > 0 && ::pread(file.get(), &last, 1, sizeBefore - 1) == 1 && last != '\n')
        piece += '\n';
    piece += bytes;
    if (!writeAll(file.get(), piece) || ::fdatasync(file.get()) != 0) {
        *error = systemError("write");
        if (::ftruncate(file.get(), sizeBefore) == 0)
            ::fdatasync(file.get());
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
    bool folderExists = true;
    if (!folderIsTheUsers(path, false, &folderExists, error))
        return false;
    if (!folderExists)
        return true;
    const Descriptor file(::open(QFile::encodeName(path).constData(),
        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY));
    if (file.get() < 0) {
        if (errno == ENOENT)
            return true;
        *error = openError();
        return false;
    }
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0) {
        *error = systemError("stat");
        return false;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = notAPlainFile(info);
        return false;
    }
    // A writer that keeps the lock too long does not stop the reading: lines are appended whole
    // or cut back, and a line met half written is skipped like any damaged one.
    lock(file.get(), LOCK_SH, readLockWaitMs);
    if (::fstat(file.get(), &info) != 0) {
        *error = systemError("stat");
        return false;
    }
    const qint64 size = info.st_size;
    *fileSize = size;
    const qint64 until = end < 0 ? size : qMin(end, size);
    const qint64 from = qMax<qint64>(0, until - qBound<qint64>(0, maxBytes, maxTailBytes));
    *start = from;
    bytes->resize(int(until - from));
    qint64 done = 0;
    while (done < bytes->size()) {
        const ssize_t got
            = ::pread(file.get(), bytes->data() + done, size_t(bytes->size() - done), from + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            *error = systemError("read");
            bytes->clear();
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    bytes->resize(int(done));
    return true;
}

} // namespace platform
