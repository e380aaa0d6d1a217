/*
 * Picks surplus logs by the order of their names and deletes them in a separate step, so a list
 * taken early can be worked off later on another thread.
 */
#include "base/logfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryFile>

namespace logfiles {

bool folderTakesFiles(const QString &folder)
{
    if (!QDir().mkpath(folder))
        return false;
    // The probe gets a unique name in place of the X's and is deleted when it goes out of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".probe-XXXXXX")));
    return probe.open();
}

QStringList oldLogs(const QString &folder, const QString &baseName, int keep)
{
    const QDir dir(folder);
    QStringList logs;
    for (const QFileInfo &entry : dir.entryInfoList(
             { baseName + QLatin1Char('*') }, QDir::Files | QDir::Hidden | QDir::System)) {
        if (!entry.isSymLink())
            logs.append(entry.fileName());
    }
    logs.sort();
    QStringList old;
    // With 23 logs and 20 to keep, i takes 0, 1 and 2; with 20 or fewer the list stays empty.
    for (int i = 0; i + keep < logs.size(); ++i)
        old.append(dir.filePath(logs.at(i)));
    return old;
}

void removeLogs(const QStringList &paths)
{
    for (const QString &path : paths)
        QFile::remove(path);
}

void removeOldLogs(const QString &folder, const QString &baseName, int keep)
{
    removeLogs(oldLogs(folder, baseName, keep));
}

} // namespace logfiles
