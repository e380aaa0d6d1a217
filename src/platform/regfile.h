#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>

// Reading and writing the registry store's files: the text of a Windows registry export
// ("Windows Registry Editor Version 5.00" or "REGEDIT4"), in UTF-16LE with a byte-order mark as
// Windows writes it, or in UTF-8.
//
// A settings map holds one entry per value, keyed by the value's key path below the hive and its
// name, joined with "/" ("Software/Microsoft/.../Vexa Render/DisplayName").
namespace regfile {

// False, with `values` left empty, when the text is not a registry export.
bool parse(const QByteArray &bytes, QSettings::SettingsMap &values);

// The export text for one hive, in UTF-16LE with a byte-order mark and CRLF line ends.
QByteArray serialize(const QString &hive, const QSettings::SettingsMap &values);

} // namespace regfile
