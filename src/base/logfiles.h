#pragma once

#include <QString>
#include <QStringList>

// The program's log files: a folder that can take them, and no more of them than a user wants
// to keep.
namespace logfiles {

// How many log files of one kind stay in their folder.
constexpr int keptPerKind = 20;

// Makes the folder with its parents and tells whether a file can be made in it.
bool folderTakesFiles(const QString &folder);

// Removes the oldest of the log files in the folder whose names begin with the base name (one
// kind of log), so that the newest `keep` stay. The logging library puts the date and time of
// each file's start into its name, so the names sort by age. Other files, folders and links
// are left alone.
void removeOldLogs(const QString &folder, const QString &baseName, int keep = keptPerKind);
// The same in two steps: the paths of the logs that would be removed, and their removal.
QStringList oldLogs(const QString &folder, const QString &baseName, int keep = keptPerKind);
void removeLogs(const QStringList &paths);

} // namespace logfiles
