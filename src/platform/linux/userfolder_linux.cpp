/*
 * Finds the user's base folders from XDG variables or HOME, and makes and checks the folders the
 * program writes into. The cache path runs through the whole of it: a base is chosen, its missing
 * parts are made, the base is checked, and then the program's own folder inside it is made or
 * checked. The checks answer with a UserFolder holding either a usable path or a reason, so a
 * caller has to look at the path before using it.
 */
#include "platform/userfolder.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t othersWrite = S_IWGRP | S_IWOTH;

QString withoutTrailingSlash(QString path)
{
    // The length test keeps "/" itself from being cut to nothing; "/a//" becomes "/a".
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

// The empty path is what marks a refusal; userCacheFolder tests for it.
UserFolder refused(const QString &path, const QString &why)
{
    return { QString(), path + QStringLiteral(": ") + why };
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

UserFolder ownFolder(const QString &path, FolderUse use)
{
    const QByteArray encoded = QFile::encodeName(path);
    // A folder that already exists is no failure here, as the checks below judge whatever stands
    // at the path, whoever made it.
    if (use == FolderUse::MadeOnFirstUse && mkdir(encoded.constData(), S_IRWXU) != 0
        && errno != EEXIST)
        return refused(path, QStringLiteral("it could not be made: ") + systemError(errno));
    struct stat mine = {};
    // lstat does not follow a link at the path's end, so a link to a folder fails the folder test
    // below instead of passing as its target.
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

namespace {

// Every missing folder on the way is made for the user alone, as the cache folder should be.
bool makePath(const QString &path)
{
    // The search starts at 1 to skip the leading slash. "/home/u/.cache" tries "/home", "/home/u"
    // and, once no slash is left, the whole path; parts that exist are passed over.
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
    // Unlike ownFolder, this follows links, so the base folder may itself be a link to a folder.
    if (stat(encoded.constData(), &shared) != 0)
        return refused(path, systemError(errno));
    if (!S_ISDIR(shared.st_mode))
        return refused(path, QStringLiteral("it is not a folder"));
    if (access(encoded.constData(), W_OK | X_OK) != 0)
        return refused(path, QStringLiteral("the user may not write into it"));

    const uid_t me = geteuid();
    // With no write access for group or others, the folder is used directly if the user or root
    // owns it. Otherwise it needs the sticky bit and a subfolder per user: "/tmp" with mode 1777
    // and uid 1000 gives "/tmp/VexaBenchmark-1000".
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
    const QString folder = qEnvironmentVariable(variable);
    // A relative value is ignored as if the variable were unset, and HOME decides.
    if (QDir::isAbsolutePath(folder))
        return withoutTrailingSlash(folder);
    // Without a home folder of the user's (HOME unset, empty or the system's root) the folder
    // would be made at the root of the system's volume.
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    if (!QDir::isAbsolutePath(home) || home == QLatin1String("/"))
        return QString();
    return withoutTrailingSlash(home + QLatin1Char('/') + belowHome);
}

QString noBaseFolder(const char *variable)
{
    return QStringLiteral("the user has no folder for it: neither %1 nor HOME names one")
        .arg(QLatin1String(variable));
}

UserFolder userCacheFolder()
{
    // Cleaning resolves ".." first, so that "/x/.." turns into "/" and is caught by the root check
    // below.
    const QString cache
        = QDir::cleanPath(userBaseFolder("XDG_CACHE_HOME", QStringLiteral(".cache")));
    if (cache.isEmpty() || cache == QLatin1String("."))
        return refused(QStringLiteral("$XDG_CACHE_HOME"), noBaseFolder("XDG_CACHE_HOME"));
    // Not at the root of the system's volume either.
    if (cache.lastIndexOf(QLatin1Char('/')) == 0)
        return refused(cache, QStringLiteral("the user has no cache folder of their own"));
    if (!makePath(cache))
        return refused(cache, QStringLiteral("it could not be made: ") + systemError(errno));
    const UserFolder base = userOnlyFolder(cache);
    if (base.path.isEmpty())
        return base;
    // Built on base.path rather than cache, since userOnlyFolder may have answered with a
    // subfolder of it.
    return ownFolder(base.path + QStringLiteral("/VexaBenchmark"));
}

QString userDataFolder()
{
    return userBaseFolder("XDG_DATA_HOME", QStringLiteral(".local/share"));
}

bool makeUserPath(const QString &path)
{
    return makePath(path);
}

qint64 bytesAvailableIn(const QString &folder)
{
    struct statvfs space = {};
    int result = 0;
    do {
        result = ::statvfs(QFile::encodeName(folder).constData(), &space);
    } while (result != 0 && errno == EINTR);
    // -1 stands for a failed query as well as a read-only file system, which keeps both apart from
    // a full one's 0.
    if (result != 0 || (space.f_flag & ST_RDONLY))
        return -1;
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize: 1000 blocks of
    // 4096 give 4096000 bytes. Widening both first keeps the product from overflowing a narrower
    // type.
    return qint64(space.f_bavail) * qint64(space.f_frsize);
}

} // namespace platform
