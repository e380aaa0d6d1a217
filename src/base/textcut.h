#pragma once

#include <QByteArray>
#include <QString>

// Cuts shared by every reader of outside texts: what C strings, Windows' settings reader and its
// paths make of them, whatever platform answers.
namespace textcut {

// The bytes before the first NUL, all of them when there is none.
QByteArray upToNul(const QByteArray &bytes);

// UTF-8 up to the first NUL byte, as a C string holding UTF-8 reads.
QString utf8UpToNul(const QByteArray &bytes);

// UTF-16 in the host's byte order up to the first NUL character, as Windows reads a text stored
// as binary data; an odd last byte is no character.
QString utf16UpToNul(const QByteArray &bytes);

// The position of the last "/" or "\" in a path, -1 when it has neither: a path from Windows or
// from a compatibility layer may carry either separator.
int lastSeparator(const QString &path);

// What stands after the last separator: the whole path when it has none.
QString fileNameOf(const QString &path);

// What stands before the last separator: the whole path when it has none.
QString folderOf(const QString &path);

} // namespace textcut
