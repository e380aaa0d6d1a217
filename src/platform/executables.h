#pragma once

#include <QString>

namespace platform {

// The name on this system of an outside program or library the program knows by its Windows
// name: "7z.exe", "7z.dll", "vexa_launcher.exe", "vexa_immerse.exe". Other names are returned
// unchanged ("powershell.exe" and "dxdiag.exe" keep theirs).
QString executableName(const QString &windowsName);

// The file of the running program, with symbolic links resolved, so that a start through a
// command on the search path (a link to the program folder's program) still finds the program's
// folder; argv0 where the system cannot tell.
QString runningProgramPath(const QString &argv0);

} // namespace platform
