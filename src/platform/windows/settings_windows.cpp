#include "platform/settings.h"

#include "platform/userfolder.h"
#include "platform/windows/winsettings.h"

#include <QStringList>

namespace settings {

QString userLogDir()
{
    // Where a program folder that the user may not write into (one under Program Files) leaves
    // the logs: the user's own local application data.
    const QString local = platform::userDataFolder();
    return local.isEmpty() ? QString() : local + QStringLiteral("/logs");
}

QString machineKeyPath(const QString &windowsPath)
{
    const QString stand = qEnvironmentVariable("VEXA_MACHINE_KEYS");
    if (stand.isEmpty())
        return windowsPath;
    static const QStringList machineKeys = {
        QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video"),
        QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION"),
    };
    for (const QString &machineKey : machineKeys) {
        if (windowsPath.startsWith(machineKey, Qt::CaseInsensitive)) {
            const QString below = windowsPath.mid(QStringLiteral("HKEY_LOCAL_MACHINE").size());
            return stand + below;
        }
    }
    return windowsPath;
}

} // namespace settings
