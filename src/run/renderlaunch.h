#pragma once

#include <QString>
#include <QStringList>

// How the renderer's launcher is found and what it is handed.
namespace renderlaunch {

// The launcher's full path, looked for as the system looks for a program started by name: in the
// program's own folder, then in the renderer's installation folder (the current directory
// during the render), then along the search path. Empty when there is none.
QString findLauncher(const QString &programDir, const QString &installPath);

// The launcher's arguments for the scene folder: open the scene file and render into the scene
// folder. Each path is one argument in the system's own separators, so a folder name with blanks,
// quotes or any other letters reaches the launcher whole and can add no argument of its own.
QStringList launcherArguments(const QString &sceneDir);

} // namespace renderlaunch
