/*
 * Translates the program's Windows file names into their Linux ones and tells which Windows tools
 * cannot be run here.
 */
#include "platform/executables.h"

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
    // The lookup is case-sensitive: "7z.exe" gives "7z", while "7Z.EXE" or a name outside the
    // table comes back unchanged.
    return names.value(windowsName, windowsName);
}

bool windowsProgramAvailable(const QString &windowsName)
{
    return windowsName.compare(QLatin1String("powershell.exe"), Qt::CaseInsensitive) != 0
        && windowsName.compare(QLatin1String("dxdiag.exe"), Qt::CaseInsensitive) != 0;
}

} // namespace platform
