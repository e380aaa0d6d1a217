/*
 * Reads the settings file over a set of defaults, so a value that is absent or does not convert
 * leaves its default standing.
 */
#include "rendersettings.h"

#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <cmath>

RenderSettings readRenderSettings(const QString &iniPath)
{
    RenderSettings result;
    if (!QFileInfo(iniPath).isFile())
        return result;
    QSettings ini(iniPath, QSettings::IniFormat);

    bool ok = false;
    const int quality = ini.value(QStringLiteral("Render/Quality")).toInt(&ok);
    // The mask ignores the other bits: 0x2A5 gives 0x200 and matches, 0x600 does not.
    if (ok && (quality & 0xF00) == 0x200)
        result.lighting = RenderSettings::Lighting::VexaGI;

    const double scale = ini.value(QStringLiteral("Immerse/ResolutionScale"), 1.0).toDouble(&ok);
    // NaN is kept out because clamp would pass it through.
    if (ok && std::isfinite(scale))
        result.resolutionScale = std::clamp(scale, 0.01, 1.0);

    const int threads = ini.value(QStringLiteral("Immerse/Threads"), 0).toInt(&ok);
    if (ok)
        result.threads = std::clamp(threads, 0, 1024);
    return result;
}
