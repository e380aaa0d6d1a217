#include "platform/userfolder.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr mode_t othersWrite = S_IWGRP | S_IWOTH;

} // namespace

QString userOnlyFolder(const QString &folder)
{
    QString path = folder;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QByteArray encoded = QFile::encodeName(path);
    struct stat shared = {};
    if (stat(encoded.constData(), &shared) != 0 || !S_ISDIR(shared.st_mode)
        || access(encoded.constData(), W_OK | X_OK) != 0)
        return QString();

    const uid_t me = geteuid();
    if ((shared.st_mode & othersWrite) == 0 && (shared.st_uid == me || shared.st_uid == 0))
        return path;
    // Without the sticky bit anyone could swap the user's own folder for one of theirs.
    if ((shared.st_mode & S_ISVTX) == 0)
        return QString();

    const QString own = (path == QLatin1String("/") ? QString() : path)
        + QStringLiteral("/VexaBenchmark-") + QString::number(me);
    const QByteArray ownEncoded = QFile::encodeName(own);
    if (mkdir(ownEncoded.constData(), S_IRWXU) != 0 && errno != EEXIST)
        return QString();
    // What was there already counts only if it is a real folder the user made for this.
    struct stat mine = {};
    if (lstat(ownEncoded.constData(), &mine) != 0 || !S_ISDIR(mine.st_mode) || mine.st_uid != me
        || (mine.st_mode & othersWrite) != 0)
        return QString();
    return own;
}

QString userDataFolder()
{
    // The base folder rules let only an absolute path stand; anything else is ignored.
    QString folder = qEnvironmentVariable("XDG_DATA_HOME");
    if (!QDir::isAbsolutePath(folder))
        folder = QDir::homePath() + QStringLiteral("/.local/share");
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    return folder;
}

} // namespace platform
