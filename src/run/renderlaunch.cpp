/*
 * Finds the launcher and puts together its arguments; starting it is left to the caller.
 */
#include "run/renderlaunch.h"

#include "platform/executables.h"

#include <QDir>
#include <QStandardPaths>

namespace renderlaunch {

QString findLauncher(const QString &programDir, const QString &installPath)
{
    const QString name = platform::executableName(QStringLiteral("vexa_launcher.exe"));
    QStringList folders;
    for (const QString &folder : { programDir, installPath }) {
        if (!folder.isEmpty())
            folders << folder;
    }
    // Given folders, findExecutable looks in those alone, so the search path needs the second call
    // below.
    const QString found
        = folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
    return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
}

QStringList launcherArguments(const QString &sceneDir)
{
    // Separators are converted after joining, so the "/" before the scene's file name is turned
    // too.
    return {
        QStringLiteral("-startOption=1"),
        QStringLiteral("-startFile=")
            + QDir::toNativeSeparators(sceneDir + QStringLiteral("/BenchmarkScene.vxs")),
        QStringLiteral("-renderOutputDir=") + QDir::toNativeSeparators(sceneDir),
    };
}

} // namespace renderlaunch
