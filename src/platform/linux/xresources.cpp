#include "platform/linux/xresources.h"

#include <QList>

#include <cmath>

namespace xresources {

int xftDpi(const QByteArray &resources)
{
    int dpi = 0;
    // As in the server's database, a later line for the same resource replaces an earlier one.
    for (const QByteArray &line : resources.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0 || line.left(colon).trimmed() != "Xft.dpi")
            continue;
        bool ok = false;
        const double value = line.mid(colon + 1).trimmed().toDouble(&ok);
        if (ok && std::isfinite(value) && value >= 1.0 && value <= 10000.0)
            dpi = int(std::lround(value));
        else
            dpi = 0;
    }
    return dpi;
}

} // namespace xresources
