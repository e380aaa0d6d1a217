#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

// Reading and writing the registry store's files: the text of a Windows registry export
// ("Windows Registry Editor Version 5.00" or "REGEDIT4"), in UTF-16LE with a byte-order mark as
// Windows writes it, or in UTF-8.
//
// A settings map holds one entry per value, keyed by the value's key path below the hive and its
// name, joined with "/" ("Software/Microsoft/.../Vexa Render/DisplayName"), as QSettings shows
// the registry on Windows: the unnamed value "@" as "Default", a "/" inside a key or value name
// as "\". Names are not case-sensitive: every spelling of a key or value reads as the first one
// in the file, with the value of the last. A key without values or subkeys is held as its path
// followed by "/", with no value, so that it counts as a subkey of its parent.
namespace regfile {

// False, with `values` left empty, when the text is not a registry export; `problem` then
// names the line and why ("line 1: UTF-16 with its bytes in big-endian order; ..."). Lines that
// say nothing a store can hold (another program's damaged value, bytes that are no text) are
// passed over.
bool parse(const QByteArray &bytes, QSettings::SettingsMap &values, QString *problem = nullptr);

// The export text for one hive, in UTF-16LE with a byte-order mark and CRLF line ends.
QByteArray serialize(const QString &hive, const QSettings::SettingsMap &values);

// The export `existing` of the hive changed so that it reads as `values`: lines of values that
// changed are rewritten, lines of values that went are removed, new values are added to their
// key; every other byte (comments, value types, spellings, empty keys, lines passed over, the
// encoding) stays as it was. False, with `updated` left empty, when `existing` is not an export or
// cannot be written back as it was.
bool update(const QByteArray &existing, const QString &hive, const QSettings::SettingsMap &values,
    QByteArray &updated);

} // namespace regfile
