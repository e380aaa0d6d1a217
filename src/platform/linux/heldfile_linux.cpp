/*
 * Holds one regular file open for reading, so that its size, its bytes and its name for a child
 * come from the same descriptor even when the path is replaced. A successful open must come before
 * readAt and nameInChild. Opening again closes the file held before.
 */
#include "platform/heldfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int descriptorOf(NativeHandle handle)
{
    return static_cast<int>(handle);
}

} // namespace

HeldFile::~HeldFile()
{
    if (isOpen())
        ::close(descriptorOf(held));
}

bool HeldFile::open(const QString &path)
{
    if (isOpen()) {
        ::close(descriptorOf(held));
        // Cleared before the new attempt, so that a failed open leaves nothing held and the
        // destructor does not close the old number again.
        held = noNativeHandle;
    }
    // Without O_NONBLOCK, opening a named pipe that has no writer would wait here, before fstat
    // can refuse it.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat status = {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) {
        error = QStringLiteral("not a regular file");
        ::close(fd);
        return false;
    }
    // A regular file never blocks; reads that wait for nothing need no flag.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The whole file is read once from start to end.
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    held = fd;
    openedPath = path;
    error.clear();
    return true;
}

qint64 HeldFile::size() const
{
    struct stat status = {};
    if (!isOpen() || ::fstat(descriptorOf(held), &status) != 0)
        return -1;
    return status.st_size;
}

qint64 HeldFile::readAt(qint64 offset, char *data, qint64 length) const
{
    qint64 done = 0;
    while (done < length) {
        const ssize_t got
            = ::pread(descriptorOf(held), data + done, size_t(length - done), off_t(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return -1;
        // End of file gives a short count, not an error: 100 bytes asked at offset 50 of a
        // 120-byte file return 70.
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

QString HeldFile::nameInChild() const
{
    // "self" is whichever process opens the name, so the child must have inherited the descriptor
    // under the same number.
    return QStringLiteral("/proc/self/fd/") + QString::number(descriptorOf(held));
}

} // namespace platform
