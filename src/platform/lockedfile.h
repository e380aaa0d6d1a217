#pragma once

#include <QByteArray>
#include <QString>

// A file that several programs add lines to and read, each holding the file's lock meanwhile, so
// that two benchmarks ending at the same moment, or a reader during a write, never meet a line
// half written.
namespace platform {

// Appends bytes to the file at path in one piece under an exclusive lock, making the file and
// its folder on first use. A last line that a writer cut short left without its line feed is
// ended first, so that the new line stays whole and apart. The bytes reach the disk before the
// lock is let go; when writing fails, the file is cut back to what it was, so that earlier lines
// are never lost and no half line is left. False, with the reason in error, when it failed.
bool appendLocked(const QString &path, const QByteArray &bytes, QString *error);

// Reads the last maxBytes of the file at path under a shared lock. wholeFile tells whether that
// was the whole file. A missing file reads as empty. False, with the reason in error, when the
// path is a folder or anything else that is not a plain file, or it could not be read.
bool readTailLocked(
    const QString &path, qint64 maxBytes, QByteArray *bytes, bool *wholeFile, QString *error);

// Reads under a shared lock at most maxBytes of the file at path that end at the offset end, or
// at the file's end when end is below 0, so that a file can be read backwards piece by piece
// without reading any part twice: start gets where the bytes begin in the file, fileSize the
// file's size. A missing file reads as empty. False, with the reason in error, as above.
bool readPieceLocked(const QString &path, qint64 end, qint64 maxBytes, QByteArray *bytes,
    qint64 *start, qint64 *fileSize, QString *error);

} // namespace platform
