#include "platform/display.h"

#include "platform/linux/windowsystemchoice.h"
#include "platform/linux/xresources.h"

#include <QByteArray>
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

#include <fontconfig/fontconfig.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <xcb/xcb.h>

namespace {

constexpr int defaultDpi = 96;
// The desktop's resource database is small; anything beyond a generous bound is not read.
constexpr uint32_t resourceBytesRead = 1 << 20;

// What the X server named by DISPLAY answered: whether it could be reached, and the resource
// database on its first screen's root window, where xrdb and the desktops publish it.
struct X11Answer
{
    QByteArray display;
    bool reachable = false;
    QByteArray resources;
};

X11Answer askX11(const QByteArray &display)
{
    X11Answer answer;
    answer.display = display;
    if (display.isEmpty())
        return answer;
    xcb_connection_t *connection = xcb_connect(display.constData(), nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return answer;
    }
    answer.reachable = true;
    const xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    if (screens.rem > 0) {
        const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, screens.data->root,
            XCB_ATOM_RESOURCE_MANAGER, XCB_ATOM_STRING, 0, resourceBytesRead / 4);
        if (xcb_get_property_reply_t *reply = xcb_get_property_reply(connection, cookie, nullptr)) {
            if (reply->format == 8)
                answer.resources
                    = QByteArray(static_cast<const char *>(xcb_get_property_value(reply)),
                        xcb_get_property_value_length(reply));
            std::free(reply);
        }
    }
    xcb_disconnect(connection);
    return answer;
}

// The scale factor and the choice of window system both ask before Qt connects by itself; one
// connection answers both, as long as DISPLAY names the same server.
const X11Answer &x11()
{
    static X11Answer answer;
    static bool asked = false;
    const QByteArray display = qgetenv("DISPLAY");
    if (!asked || answer.display != display) {
        answer = askX11(display);
        asked = true;
    }
    return answer;
}

bool waylandReachable()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    const QByteArray path = name.startsWith('/') ? name : qgetenv("XDG_RUNTIME_DIR") + '/' + name;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (size_t(path.size()) >= sizeof(address.sun_path))
        return false;
    std::copy(path.cbegin(), path.cend(), address.sun_path);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool connected
        = connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    close(fd);
    return connected;
}

bool waylandPluginInstalled()
{
    const QDir plugins(
        QLibraryInfo::location(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms"));
    return !plugins.entryList({ QStringLiteral("libqwayland-*.so") }, QDir::Files).isEmpty();
}

// The plugin names Qt tries in turn when nothing names one: the session's type first, X11 last.
QString sessionPlatforms()
{
    const QByteArray session = qgetenv("XDG_SESSION_TYPE");
    if (session == "wayland") {
        // Qt ignores a Wayland session on GNOME, whose Wayland lacks what Qt 5 needs.
        const QByteArray desktops = qgetenv("XDG_CURRENT_DESKTOP").toLower() + ':'
            + qgetenv("XDG_SESSION_DESKTOP").toLower();
        if (!desktops.contains("gnome"))
            return QStringLiteral("wayland;xcb");
    }
    return QStringLiteral("xcb");
}

} // namespace

namespace platform {

WindowSystem windowSystemQtWillUse(const QString &platformOption)
{
    QString names = platformOption;
    if (names.isEmpty())
        names = qEnvironmentVariable("QT_QPA_PLATFORM");
    if (names.isEmpty())
        names = sessionPlatforms();
    const QStringList tried = names.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &entry : tried) {
        // A plugin's name may carry its arguments after a colon ("xcb:nomitshm").
        const QString name = entry.section(QLatin1Char(':'), 0, 0).trimmed();
        const bool last = &entry == &tried.last();
        if (name.startsWith(QLatin1String("wayland"))) {
            if (last || (waylandPluginInstalled() && waylandReachable()))
                return WindowSystem::Wayland;
        } else if (name == QLatin1String("xcb")) {
            if (last || x11().reachable)
                return WindowSystem::X11;
        } else {
            return WindowSystem::Other;
        }
    }
    return WindowSystem::Other;
}

// Toolkits here scale only when told to, which is what the scale factor is for.
void setProcessDpiAware() { }

void logicalDpi(int &horizontal, int &vertical, const QString &platformOption)
{
    horizontal = vertical = defaultDpi;
    if (windowSystemQtWillUse(platformOption) != WindowSystem::X11)
        return;
    const int dpi = xresources::xftDpi(x11().resources);
    if (dpi > 0)
        horizontal = vertical = dpi;
}

std::optional<QByteArray> openablePlatform(const QString &platformOption)
{
    QString named = platformOption;
    if (named.isEmpty())
        named = qEnvironmentVariable("QT_QPA_PLATFORM");
    windowsystemchoice::Reachable reachable;
    reachable.x11 = x11().reachable;
    reachable.wayland = waylandPluginInstalled() && waylandReachable();
    return windowsystemchoice::platformToOpen(named, sessionPlatforms(), reachable);
}

void loadFontConfiguration()
{
    FcInit();
}

void installFontSubstitutes()
{
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"),
        { QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Droid Sans Fallback") });
}

QList<QSize> screenSizes()
{
    QList<QSize> sizes;
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return sizes;
    for (const QScreen *screen : QGuiApplication::screens())
        sizes.append(screen->geometry().size());
    return sizes;
}

} // namespace platform
