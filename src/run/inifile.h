#pragma once

#include <QString>
#include <QStringList>

// The renderer's INI files ("config.ini", "usr.ini"), read as plain texts. The renderer writes
// them with QSettings; they are read here the way QSettings reads the texts it writes, but no
// value is ever rebuilt as another type: "@Variant(...)" stays the text it is.
namespace inifile {

// The values of keys ("Group/Key", or "Key" for a key before any section or under [General]) in
// the INI file at path, as texts, in the order of keys. A missing file or one larger than
// sizeLimit reads as a file without the keys: every value empty. A key missing from the file, or
// a value that is a comma-separated list, reads as empty. Group names and keys are matched
// without regard to letter case.
QStringList readTexts(const QString &path, const QStringList &keys, qint64 sizeLimit);

} // namespace inifile
