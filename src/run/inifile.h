#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The renderer's INI files ("config.ini", "usr.ini"), read through QSettings as plain texts.
namespace inifile {

// Whether QSettings can read the INI text without rebuilding a typed value from it. A value
// written as "@Variant(...)" is rebuilt from a binary stream as whatever type the stream names,
// and a stream that claims a huge count of elements ends the program. Refused: text that spells
// "@Variant(" once quotes, escapes and blanks are left out, and text with a hexadecimal or octal
// escape, which can stand for any character.
bool holdsOnlyText(const QByteArray &text);

// The values of keys ("Group/Key") in the INI file at path, as texts, in the order of keys. A
// missing file, one larger than sizeLimit or one that does not hold only text reads as a file
// without the keys: every value empty.
QStringList readTexts(const QString &path, const QStringList &keys, qint64 sizeLimit);

} // namespace inifile
