#pragma once

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// The screen's logical resolution, asked before the application object exists.
namespace platform {

void setProcessDpiAware();

enum class WindowSystem { X11, Wayland, Other };
// The window system Qt's platform plugin will draw through, found as Qt finds it: the plugin the
// command line names (platformOption), else QT_QPA_PLATFORM, else the session's type; of a list
// ("wayland;xcb") the first that is installed and can be reached.
WindowSystem windowSystemQtWillUse(const QString &platformOption);
// Horizontal and vertical logical dots per inch the program scales its interface for: the X
// server's Xft.dpi when Qt will draw through X11; 96 on Wayland, where Qt applies the
// compositor's own scale, and when nothing can be asked.
void logicalDpi(int &horizontal, int &vertical, const QString &platformOption = QString());
// The platform plugin of a desktop that Qt can open, asked before the application object exists:
// an empty name when Qt's own choice (platformOption, else QT_QPA_PLATFORM, else the session's)
// opens; the plugin to name to Qt when only another one does; nothing when none does.
std::optional<QByteArray> openablePlatform(const QString &platformOption);
// Reads the system's font configuration and its font caches, which the first text laid out
// needs; any thread may do it, once, before or beside the application object.
void loadFontConfiguration();
// The windows' style sheets name Windows' own interface font; point it at the closest font this
// system has, so that the texts keep their width and fit their fixed layouts.
void installFontSubstitutes();
// The logical size of each screen the program can show a window on, the primary one first;
// none on Qt's offscreen platform, whose one screen stands in for a display that is not there.
QList<QSize> screenSizes();

} // namespace platform
