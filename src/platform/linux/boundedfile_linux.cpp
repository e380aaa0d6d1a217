#include "platform/boundedfile.h"

#include "platform/linux/descriptor.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The most one read may ask for at a time; a file's claimed size is not believed beyond it.
constexpr qint64 chunkBytes = 64 * 1024;

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("it is a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("it is a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("it is a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("it is a socket");
    return QStringLiteral("it is not a regular file");
}

// A descriptor of the regular file at path, or -1 with why.
int openRegular(const QString &path, QString *why)
{
    if (path.isEmpty()) {
        *why = QStringLiteral("no file is named");
        return -1;
    }
    // Not blocking: opening a named pipe would otherwise wait for a writer that may never come.
    // No controlling terminal either, should a terminal be named.
    const int fd
        = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *why = systemError(errno);
        return -1;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0) {
        *why = systemError(errno);
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        *why = kindOf(info.st_mode);
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

bool openRegularFile(const QString &path, QFile &file, QString *why)
{
    const int fd = openRegular(path, why);
    if (fd < 0)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        *why = file.errorString();
        ::close(fd);
        return false;
    }
    return true;
}

BoundedRead readBoundedFile(const QString &path, qint64 limit)
{
    BoundedRead read;
    const Descriptor file(openRegular(path, &read.why));
    if (file.get() < 0)
        return read;
    limit = qBound<qint64>(0, limit, std::numeric_limits<int>::max() - 1);
    // One byte past the limit tells whether the file holds more.
    const qint64 wanted = limit + 1;
    qint64 used = 0;
    while (used < wanted) {
        const qint64 room = qMin(chunkBytes, wanted - used);
        read.bytes.resize(int(used + room));
        const ssize_t got = ::read(file.get(), read.bytes.data() + used, size_t(room));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            // EAGAIN: a file of the kernel's that would wait for something to happen.
            read.why = systemError(errno);
            read.bytes.clear();
            return read;
        }
        if (got == 0)
            break;
        used += got;
    }
    read.cut = used > limit;
    read.bytes.resize(int(qMin(used, limit)));
    read.ok = true;
    return read;
}

QString regularFileProblem(const QString &path)
{
    QString why;
    const Descriptor file(openRegular(path, &why));
    return file.get() < 0 ? why : QString();
}

} // namespace platform
