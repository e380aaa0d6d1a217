#pragma once

#include <QString>

// The settings of Windows' own answers.
namespace settings {

// The key that a registry path is read from. Windows makes the display-adapter keys and the
// processor's description afresh from the machine at each start, so a test that needs other
// cards or another processor names a key of its own in VEXA_MACHINE_KEYS
// ("HKEY_CURRENT_USER\Software\VexaTest"): the display adapters' Video key and the processors'
// DESCRIPTION key of HKEY_LOCAL_MACHINE are then read below it, under the same path without the
// hive. Every other path, and every path without the setting, is itself.
QString machineKeyPath(const QString &windowsPath);

} // namespace settings
