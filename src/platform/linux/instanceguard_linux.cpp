#include "platform/instanceguard.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char lockName[] = "renderTest.lock";

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder that only this user can change: anyone else who could would be able to take the
// guard away or put one of their own in its place.
bool isOwnPrivateFolder(const QString &folder, QString *why)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        if (why)
            *why = folder + QStringLiteral(": ") + systemError(errno);
        return false;
    }
    QString problem;
    if (!S_ISDIR(info.st_mode))
        problem = QStringLiteral("not a folder");
    else if (info.st_uid != ::geteuid())
        problem = QStringLiteral("owned by another user (uid %1)").arg(uint(info.st_uid));
    else if (info.st_mode & (S_IWGRP | S_IWOTH))
        problem = QStringLiteral("writable by other users");
    if (problem.isEmpty())
        return true;
    if (why)
        *why = folder + QStringLiteral(": ") + problem;
    return false;
}

// The address of a name in the abstract namespace: a NUL, then the name, without an end.
socklen_t abstractAddress(const QByteArray &name, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path + 1, name.constData(), size_t(name.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
}

void pause(long milliseconds)
{
    const timespec wait { 0, milliseconds * 1000000L };
    ::nanosleep(&wait, nullptr);
}

} // namespace

namespace platform {

InstanceGuard::InstanceGuard() = default;

InstanceGuard::~InstanceGuard()
{
    knocks.reset();
    if (held != noNativeHandle)
        ::close(int(held));
}

InstanceGuard::Outcome InstanceGuard::acquire(const QString &folder, QString *why)
{
    if (held != noNativeHandle)
        return Outcome::Taken;
    if (folder.isEmpty()) {
        *why = QStringLiteral("no folder for the single-instance guard");
        return Outcome::Unavailable;
    }
    const QByteArray path = QFile::encodeName(folder);
    // A missing folder is made for the user alone; one that exists is used only when it is
    // the user's own already.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *why = folder + QStringLiteral(": ") + systemError(errno);
        return Outcome::Unavailable;
    }
    if (!isOwnPrivateFolder(folder, why))
        return Outcome::Unavailable;

    const QByteArray lockPath = path + '/' + lockName;
    const QString lockFile = QFile::decodeName(lockPath);
    // No link is followed, and a named pipe in the lock's place does not hold the start.
    const int fd = ::open(lockPath.constData(),
        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        *why = lockFile + QStringLiteral(": ")
            + (error == ELOOP         ? QStringLiteral("a link in the lock file's place")
                    : error == EISDIR ? QStringLiteral("a folder in the lock file's place")
                                      : systemError(error));
        return Outcome::Unavailable;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *why = lockFile + QStringLiteral(": not a regular file");
        return Outcome::Unavailable;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Outcome::HeldElsewhere;
        *why = lockFile + QStringLiteral(": ") + systemError(error);
        return Outcome::Unavailable;
    }
    held = fd;
    where = lockFile;
    return Outcome::Taken;
}

InstanceGuard::Outcome InstanceGuard::acquireNamed(
    const QString &name, const QString &fallbackFolder, QString *why)
{
    if (held != noNativeHandle)
        return Outcome::Taken;
    const QByteArray encoded = name.toUtf8();
    sockaddr_un address;
    if (encoded.isEmpty() || size_t(encoded.size()) + 1 > sizeof address.sun_path) {
        *why = QStringLiteral("the guard's name cannot be used: ") + name;
        return Outcome::Unavailable;
    }
    const socklen_t length = abstractAddress(encoded, &address);
    const auto *socketAddress = reinterpret_cast<const sockaddr *>(&address);

    QString taken;
    // A holder between its bind and its listen refuses a knock for a moment; a name that keeps
    // refusing is held by something that is no instance of the benchmark.
    for (int attempt = 0; attempt < 20 && taken.isEmpty(); ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            *why = QStringLiteral("@") + name + QStringLiteral(": ") + systemError(errno);
            return Outcome::Unavailable;
        }
        if (::bind(fd, socketAddress, length) == 0) {
            if (::listen(fd, SOMAXCONN) != 0) {
                *why = QStringLiteral("@") + name + QStringLiteral(": ") + systemError(errno);
                ::close(fd);
                return Outcome::Unavailable;
            }
            held = fd;
            where = QStringLiteral("@") + name;
            knocks = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(knocks.get(), &QSocketNotifier::activated, knocks.get(), [fd] {
                int knock = -1;
                while ((knock = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0)
                    ::close(knock);
            });
            return Outcome::Taken;
        }
        if (errno != EADDRINUSE) {
            *why = QStringLiteral("@") + name + QStringLiteral(": ") + systemError(errno);
            ::close(fd);
            return Outcome::Unavailable;
        }
        // Someone holds the name: the system tells who listens there.
        if (::connect(fd, socketAddress, length) == 0) {
            ucred holder = {};
            socklen_t size = sizeof holder;
            const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &holder, &size) == 0;
            ::close(fd);
            if (known && holder.uid == ::geteuid())
                return Outcome::HeldElsewhere;
            taken = known ? QStringLiteral("held by another user (uid %1)").arg(uint(holder.uid))
                          : QStringLiteral("held by a program that does not say who it is");
            break;
        }
        const int error = errno;
        ::close(fd);
        if (error != ECONNREFUSED && error != EAGAIN) {
            taken = systemError(error);
            break;
        }
        pause(10);
    }
    if (taken.isEmpty())
        taken = QStringLiteral("held by a program that lets no one ask");
    QString fallbackWhy = QStringLiteral("no folder of the user's alone to hold it instead");
    if (!fallbackFolder.isEmpty()) {
        const Outcome outcome = acquire(fallbackFolder, &fallbackWhy);
        if (outcome != Outcome::Unavailable)
            return outcome;
    }
    *why = QStringLiteral("@") + name + QStringLiteral(": ") + taken + QStringLiteral("; ")
        + fallbackWhy;
    return Outcome::Unavailable;
}

QString userGuardName()
{
    return QStringLiteral("VexaBenchmark-instance-") + QString::number(::geteuid());
}

QString userRuntimeFolder()
{
    const QString folder = QStringLiteral("/run/user/") + QString::number(::geteuid());
    return isOwnPrivateFolder(folder, nullptr) ? folder : QString();
}

} // namespace platform
