#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

// The Windows registry, reached through QSettings: on Windows the registry itself; on Linux a
// store of one .reg file per hive ("HKEY_CURRENT_USER.reg", "HKEY_LOCAL_MACHINE.reg") in the
// registry folder of its settings, in the syntax of a Windows registry export.
namespace platform {

// The QSettings format of the registry store; registered on first use.
QSettings::Format registryFormat();

// Opens a key given in its Windows form, such as
// "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\".
// childGroups(), allKeys(), value() and setValue() then work relative to that key.
std::unique_ptr<QSettings> openRegistryKey(const QString &windowsPath);

// Value names are not case-sensitive in the registry; QSettings outside Windows is.
// For HKEY_LOCAL_MACHINE's OS and processor keys, values the store lacks are answered
// from the host.
QVariant registryValue(const QSettings &key, const QString &name);
bool registryContains(const QSettings &key, const QString &name);
// Writes a value under the spelling the store already has, and only when it differs from what
// the store holds.
void setRegistryValue(QSettings &key, const QString &name, const QVariant &value);
// The subkeys of a key. Where the store has no display adapters of its own, the display-adapter
// keys under HKEY_LOCAL_MACHINE's "SYSTEM\CurrentControlSet\Control\Video" are answered from
// the host's graphics cards (one adapter key each, with its instance "0000" and its "Video").
QStringList registryChildGroups(const QSettings &key);

} // namespace platform
