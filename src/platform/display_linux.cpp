/*
 * Asks the desktop for its scale, its reachability and its screen sizes, and maps a Windows font
 * to local ones. The scale and reachability checks open a short-lived connection of their own to
 * the X server or the Wayland socket, closed again before the answer is returned. Screen sizes
 * come from Qt instead, so they need the application object.
 */
#include "platform/display.h"

#include "platform/xresources.h"

#include <QByteArray>
#include <QFont>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <memory>

#include <X11/Xlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr int defaultDpi = 96;

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};
using DisplayConnection = std::unique_ptr<Display, DisplayCloser>;

DisplayConnection openX11()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        return DisplayConnection();
    return DisplayConnection(XOpenDisplay(nullptr));
}

bool waylandReachable()
{
    const QByteArray name = qgetenv("WAYLAND_DISPLAY");
    if (name.isEmpty())
        return false;
    // An absolute WAYLAND_DISPLAY is the socket's path itself; a bare "wayland-0" with
    // XDG_RUNTIME_DIR "/run/user/1000" gives "/run/user/1000/wayland-0".
    const QByteArray path = name.startsWith('/') ? name : qgetenv("XDG_RUNTIME_DIR") + '/' + name;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The address starts zeroed, so refusing a path that would fill sun_path keeps a terminating
    // zero: of 108 bytes, at most 107 are path.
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

} // namespace

namespace platform {

// Toolkits here scale only when told to, which is what the scale factor is for.
void setProcessDpiAware() { }

void logicalDpi(int &horizontal, int &vertical)
{
    horizontal = vertical = defaultDpi;
    const DisplayConnection display = openX11();
    if (!display)
        return;
    // The string belongs to the connection, so it is copied into the QByteArray while display is
    // still open.
    const char *resources = XResourceManagerString(display.get());
    // The desktop's database is small; anything beyond a generous bound is not read.
    const int dpi = resources
        ? xresources::xftDpi(QByteArray(resources, int(qstrnlen(resources, 1 << 20))))
        : 0;
    // Zero or less leaves both at the 96 set above.
    if (dpi > 0)
        horizontal = vertical = dpi;
}

bool displayReachable()
{
    return openX11() != nullptr || waylandReachable();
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
