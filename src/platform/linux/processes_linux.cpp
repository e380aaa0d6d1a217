#include "platform/processes.h"

#include "base/textcut.h"
#include "platform/boundedfile.h"

#include <QDir>
#include <QFile>

#include <csignal>
#include <limits.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

// Enough for the first word of a command line or any one line of a process's status.
constexpr qint64 maximumRead = 64 * 1024;

QByteArray readProcFile(const QString &path)
{
    return platform::readBoundedFile(path, maximumRead).bytes;
}

// A process that has ended but was not yet reaped by its parent runs nothing.
bool isZombie(const QString &processDir)
{
    const QByteArray stat = readProcFile(processDir + QStringLiteral("/stat"));
    // The name in parentheses may itself hold ") ", so the state follows the last one.
    const int close = stat.lastIndexOf(") ");
    return close >= 0 && stat.size() > close + 2 && stat.at(close + 2) == 'Z';
}

QString executableTarget(const QString &processDir)
{
    char target[PATH_MAX];
    const QByteArray link = QFile::encodeName(processDir + QStringLiteral("/exe"));
    const ssize_t length = ::readlink(link.constData(), target, sizeof(target));
    if (length <= 0 || length >= static_cast<ssize_t>(sizeof(target)))
        return QString();
    QString path = QFile::decodeName(QByteArray(target, static_cast<int>(length)));
    const QLatin1String deleted(" (deleted)");
    if (path.endsWith(deleted))
        path.chop(deleted.size());
    return path;
}

// The names a process can be known by: the program its command line names, and the file it
// executes (they differ for a program started through a link). The kernel's short name is cut
// at 15 characters, so it serves only when neither can be read.
QStringList imageNamesOf(const QString &processDir)
{
    QStringList names;
    const QByteArray commandLine = readProcFile(processDir + QStringLiteral("/cmdline"));
    const QString firstWord = textcut::fileNameOf(QFile::decodeName(textcut::upToNul(commandLine)));
    if (!firstWord.isEmpty())
        names.append(firstWord);
    const QString executable = textcut::fileNameOf(executableTarget(processDir));
    if (!executable.isEmpty() && !names.contains(executable))
        names.append(executable);
    if (names.isEmpty()) {
        const QString shortName
            = QFile::decodeName(readProcFile(processDir + QStringLiteral("/comm"))).trimmed();
        if (!shortName.isEmpty())
            names.append(shortName);
    }
    return names;
}

bool ownedByCurrentUser(const QString &processDir)
{
    const QByteArray status = readProcFile(processDir + QStringLiteral("/status"));
    for (const QByteArray &line : status.split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        bool ok = false;
        const uint realId = ids.value(0).toUInt(&ok);
        return ok && realId == static_cast<uint>(::getuid());
    }
    return false;
}

QList<pid_t> processIds()
{
    QList<pid_t> ids;
    const QStringList entries
        = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool ok = false;
        const int id = entry.toInt(&ok);
        if (ok && id > 0)
            ids.append(static_cast<pid_t>(id));
    }
    return ids;
}

QString processDir(pid_t id)
{
    return QStringLiteral("/proc/") + QString::number(id);
}

} // namespace

namespace platform {

QStringList runningImageNames()
{
    QStringList names;
    for (const pid_t id : processIds()) {
        const QString dir = processDir(id);
        if (!isZombie(dir))
            names.append(imageNamesOf(dir));
    }
    return names;
}

void killByImageNames(const QStringList &imageNames)
{
    const pid_t self = ::getpid();
    for (const pid_t id : processIds()) {
        const QString dir = processDir(id);
        if (id == self || isZombie(dir) || !ownedByCurrentUser(dir))
            continue;
        const QStringList names = imageNamesOf(dir);
        for (const QString &name : names) {
            if (imageNames.contains(name, Qt::CaseInsensitive)) {
                ::kill(id, SIGKILL);
                break;
            }
        }
    }
}

} // namespace platform
