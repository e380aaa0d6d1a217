/*
 * Decides whether an image name belongs to the renderer or its launcher by comparing it with both
 * Windows names and with what platform::executableName makes of each.
 */
#include "probe/rendererprocess.h"

#include "platform/executables.h"

#include <QStringList>

namespace rendererprocess {

bool isRendererImageName(const QString &imageName)
{
    const QStringList windowsNames
        = { QStringLiteral("vexa_immerse.exe"), QStringLiteral("vexa_launcher.exe") };
    for (const QString &windowsName : windowsNames) {
        if (imageName.compare(windowsName, Qt::CaseInsensitive) == 0
            || imageName.compare(platform::executableName(windowsName), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace rendererprocess
