#include "platform/display.h"

#include <QGuiApplication>
#include <QScreen>

#include <windows.h>

namespace platform {

void setProcessDpiAware()
{
    ::SetProcessDPIAware();
}

// Windows draws through its own window system; none of the others'.
WindowSystem windowSystemQtWillUse(const QString &)
{
    return WindowSystem::Other;
}

void logicalDpi(int &horizontal, int &vertical, const QString &)
{
    horizontal = vertical = 96;
    HDC screen = ::GetDC(nullptr);
    if (!screen)
        return;
    horizontal = ::GetDeviceCaps(screen, LOGPIXELSX);
    vertical = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
}

// Windows' own plugin draws on the session's desktop, and Qt's other plugins need nothing that
// could be missing: Qt's own choice opens.
std::optional<QByteArray> openablePlatform(const QString &)
{
    return QByteArray();
}

// A service or a session without a desktop has no screen to draw on.
bool displayReachable()
{
    return ::GetSystemMetrics(SM_CXSCREEN) > 0;
}

// Windows' fonts need no configuration read beforehand, and its interface font is its own.
void loadFontConfiguration() { }
void installFontSubstitutes() { }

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
