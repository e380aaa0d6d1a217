/*
 * Looks outside programs up in a fixed table of Windows names and reads the running program's path
 * from proc.
 */
#include "platform/executables.h"

#include <QFile>
#include <QHash>

namespace platform {

QString executableName(const QString &windowsName)
{
    static const QHash<QString, QString> names = {
        { QStringLiteral("7z.exe"), QStringLiteral("7z") },
        { QStringLiteral("7z.dll"), QStringLiteral("7z.so") },
        { QStringLiteral("vexa_launcher.exe"), QStringLiteral("vexa_launcher") },
        { QStringLiteral("vexa_immerse.exe"), QStringLiteral("vexa_immerse") },
    };
    // The lookup is case-sensitive: "7Z.exe" misses the table and comes back unchanged.
    return names.value(windowsName, windowsName);
}

QString runningProgramPath(const QString &argv0)
{
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return path.isEmpty() ? argv0 : path;
}

} // namespace platform
