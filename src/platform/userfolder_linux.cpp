#include "platform/userfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t othersWrite = S_IWGRP | S_IWOTH;

QString withoutTrailingSlash(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

UserFolder refused(const QString &path, const QString &why)
{
    return { QString(), path + QStringLiteral(": ") + why };
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// What lies at path counts only if it is a real folder of the user's own that no one else may
// write into: a link, a file or another user's folder there could have been planted.
UserFolder ownFolder(const QString &path)
{
    const QByteArray encoded = QFile::encodeName(path);
    if (mkdir(encoded.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return refused(path, QStringLiteral("it could not be made: ") + systemError(errno));
    struct stat mine = {};
    if (lstat(encoded.constData(), &mine) != 0)
        return refused(path, systemError(errno));
    if (!S_ISDIR(mine.st_mode))
        return refused(path, QStringLiteral("it is not a folder but a file or a link"));
    if (mine.st_uid != geteuid())
        return refused(
            path, QStringLiteral("it was made by another user (uid %1)").arg(uint(mine.st_uid)));
    if ((mine.st_mode & othersWrite) != 0)
        return refused(path, QStringLiteral("other users may write into it"));
    return { path, QString() };
}

// Every missing folder on the way is made for the user alone, as the cache folder should be.
bool makePath(const QString &path)
{
    for (int slash = path.indexOf(QLatin1Char('/'), 1);;
         slash = path.indexOf(QLatin1Char('/'), slash + 1)) {
        const QByteArray part = QFile::encodeName(slash < 0 ? path : path.left(slash));
        if (mkdir(part.constData(), S_IRWXU) != 0 && errno != EEXIST)
            return false;
        if (slash < 0)
            return true;
    }
}

} // namespace

UserFolder userOnlyFolder(const QString &folder)
{
    const QString path = withoutTrailingSlash(folder);
    const QByteArray encoded = QFile::encodeName(path);
    struct stat shared = {};
    if (stat(encoded.constData(), &shared) != 0)
        return refused(path, systemError(errno));
    if (!S_ISDIR(shared.st_mode))
        return refused(path, QStringLiteral("it is not a folder"));
    if (access(encoded.constData(), W_OK | X_OK) != 0)
        return refused(path, QStringLiteral("the user may not write into it"));

    const uid_t me = geteuid();
    if ((shared.st_mode & othersWrite) == 0) {
        if (shared.st_uid == me || shared.st_uid == 0)
            return { path, QString() };
        return refused(
            path, QStringLiteral("it belongs to another user (uid %1)").arg(uint(shared.st_uid)));
    }
    // Without the sticky bit anyone could swap the user's own folder for one of theirs.
    if ((shared.st_mode & S_ISVTX) == 0)
        return refused(
            path, QStringLiteral("other users may write into it and it lacks the sticky bit"));
    return ownFolder((path == QLatin1String("/") ? QString() : path)
        + QStringLiteral("/VexaBenchmark-") + QString::number(me));
}

QString userBaseFolder(const char *variable, const QString &belowHome)
{
    QString folder = qEnvironmentVariable(variable);
    if (!QDir::isAbsolutePath(folder))
        folder = QDir::homePath() + QLatin1Char('/') + belowHome;
    return withoutTrailingSlash(folder);
}

UserFolder userCacheFolder()
{
    const QString cache
        = QDir::cleanPath(userBaseFolder("XDG_CACHE_HOME", QStringLiteral(".cache")));
    // Without a home folder the cache would be made at the root of the system's volume.
    if (!cache.startsWith(QLatin1Char('/')) || cache.lastIndexOf(QLatin1Char('/')) == 0)
        return refused(cache, QStringLiteral("the user has no cache folder of their own"));
    if (!makePath(cache))
        return refused(cache, QStringLiteral("it could not be made: ") + systemError(errno));
    const UserFolder base = userOnlyFolder(cache);
    if (base.path.isEmpty())
        return base;
    return ownFolder(base.path + QStringLiteral("/VexaBenchmark"));
}

QString userDataFolder()
{
    return userBaseFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

} // namespace platform
