#pragma once

#include <QByteArray>
#include <QString>

class QFile;

// Files that a setting or another program names (the proc and sysfs trees, the kernel's memory
// report, the PCI ID database, a CA certificate, the renderer's reports and settings, dxdiag's
// report) are outside input: a named pipe, a device or a folder in their place must not make the
// program wait for ever, and a file of any size must not fill its memory.
namespace platform {

struct BoundedRead
{
    bool ok = false; // the file was opened and read
    QByteArray bytes; // at most the limit
    bool cut = false; // the file holds more than the limit
    QString why; // what kept it from being read, when not ok
};

// Opens the file without waiting (a named pipe with no writer, a terminal, a device), reads it
// only when it is a regular file and at most limit bytes of it. The kernel's proc and sysfs files
// are regular files with a size of 0: they are read up to the limit whatever size they claim. A
// file whose reading would wait (a proc file that waits for events) counts as unreadable.
BoundedRead readBoundedFile(const QString &path, qint64 limit);

// Opens the regular file at path for reading, without waiting, into file: for a file read as it
// comes, a line at a time. False, with why, where readBoundedFile would not read it.
bool openRegularFile(const QString &path, QFile &file, QString *why);

// Empty when the file at path can be opened without waiting and is a regular file; else why not.
QString regularFileProblem(const QString &path);

} // namespace platform
