#include "platform/linux/windowsystemchoice.h"

#include <QStringList>

namespace {

enum class Entry { X11, Wayland, Other };

// A plugin's name may carry its arguments after a colon ("xcb:nomitshm").
Entry kindOf(const QString &entry)
{
    const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
    if (name == QLatin1String("xcb"))
        return Entry::X11;
    if (name.startsWith(QLatin1String("wayland")))
        return Entry::Wayland;
    return Entry::Other;
}

bool opens(Entry entry, const windowsystemchoice::Reachable &reachable)
{
    return entry == Entry::Other || (entry == Entry::X11 && reachable.x11)
        || (entry == Entry::Wayland && reachable.wayland);
}

} // namespace

namespace windowsystemchoice {

std::optional<QByteArray> platformToOpen(
    const QString &named, const QString &qtsOwn, const Reachable &reachable)
{
    // Qt tries a list in turn and takes the first that opens; a plugin other than a desktop's
    // (offscreen, vnc) is the user's own choice, and opens without a display.
    if (!named.isEmpty()) {
        for (const QString &entry : named.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            if (opens(kindOf(entry), reachable))
                return QByteArray();
        }
        return std::nullopt;
    }
    // Qt's own choice is the session's, and X11 where the session says nothing: it is kept
    // when its first plugin opens.
    const QStringList own = qtsOwn.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (!own.isEmpty() && opens(kindOf(own.first()), reachable))
        return QByteArray();
    if (reachable.wayland)
        return QByteArrayLiteral("wayland");
    if (reachable.x11)
        return QByteArrayLiteral("xcb");
    return std::nullopt;
}

} // namespace windowsystemchoice
