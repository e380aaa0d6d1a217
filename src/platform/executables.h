#pragma once

#include <QString>

namespace platform {

// The name on this system of an outside program or library the program knows by its Windows
// name: "7z.exe", "7z.dll", "vexa_launcher.exe", "vexa_immerse.exe". Other names are returned
// unchanged ("powershell.exe" and "dxdiag.exe" keep theirs).
QString executableName(const QString &windowsName);

} // namespace platform
