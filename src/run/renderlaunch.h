#pragma once

#include <QByteArray>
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

// The longest line of the renderer's output the log keeps; the rest of a longer one is cut.
constexpr int longestOutputLine = 1000;
// The complete lines of the renderer's output so far, for the log: more is appended to what was
// pending, the lines it completes are taken out, without their line ends and with control
// characters shown as "?", each cut at longestOutputLine. At its end (atEnd) what is pending
// counts as a line as well.
QStringList takeOutputLines(QByteArray &pending, const QByteArray &more, bool atEnd = false);

} // namespace renderlaunch
