#include "platform/instanceguard.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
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
        problem = QStringLiteral("owned by another user");
    else if (info.st_mode & (S_IWGRP | S_IWOTH))
        problem = QStringLiteral("writable by other users");
    if (problem.isEmpty())
        return true;
    if (why)
        *why = folder + QStringLiteral(": ") + problem;
    return false;
}

} // namespace

namespace platform {

InstanceGuard::~InstanceGuard()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

InstanceGuard::Outcome InstanceGuard::acquire(const QString &folder, QString *why)
{
    if (descriptor >= 0)
        return Outcome::Taken;
    const QByteArray path = QFile::encodeName(folder);
    // A missing folder is made for the user alone; one that exists is used only when it is
    // the user's own already.
    if (!folder.isEmpty() && ::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *why = folder + QStringLiteral(": ") + systemError(errno);
        return Outcome::Unavailable;
    }
    if (folder.isEmpty() || !isOwnPrivateFolder(folder, why)) {
        if (folder.isEmpty())
            *why = QStringLiteral("no folder for the single-instance guard");
        return Outcome::Unavailable;
    }

    const QByteArray lockPath = path + '/' + lockName;
    // Not inherited by the programs the benchmark starts: a launcher left running must not keep
    // the next start from running.
    const int fd
        = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600);
    if (fd < 0) {
        *why = QFile::decodeName(lockPath) + QStringLiteral(": ") + systemError(errno);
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
        *why = QFile::decodeName(lockPath) + QStringLiteral(": ") + systemError(error);
        return Outcome::Unavailable;
    }
    descriptor = fd;
    return Outcome::Taken;
}

QString defaultInstanceFolder()
{
    const QString session = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!session.isEmpty() && QDir::isAbsolutePath(session) && isOwnPrivateFolder(session, nullptr))
        return session;
    const QString user = QString::number(::geteuid());
    const QString system = QStringLiteral("/run/user/") + user;
    if (isOwnPrivateFolder(system, nullptr))
        return system;
    // Not the temporary folder of the environment, which may differ from one shell to the next.
    return QStringLiteral("/tmp/VexaBenchmark-instance-") + user;
}

} // namespace platform
