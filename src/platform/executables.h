#pragma once

#include <QString>

namespace platform {

// The name on this system of an outside program or library the program knows by its Windows
// name: "7z.exe", "7z.dll", "vexa_launcher.exe", "vexa_immerse.exe". Other names are returned
// unchanged ("powershell.exe" and "dxdiag.exe" keep theirs).
QString executableName(const QString &windowsName);

// False for the Windows tools whose questions the platform layer answers from the host itself
// ("powershell.exe", "dxdiag.exe"): the program never starts them here.
bool windowsProgramAvailable(const QString &windowsName);

} // namespace platform
