#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// Which of Qt's platform plugins for a desktop the program lets Qt open: Qt aborts the program
// when the one it takes cannot connect, which a session known only by WAYLAND_DISPLAY (a
// compositor started from a console, without an X server) would make it do.
namespace windowsystemchoice {

struct Reachable
{
    bool x11 = false; // the X server DISPLAY names answers
    bool wayland = false; // the compositor WAYLAND_DISPLAY names answers, and Qt's plugin is here
};

// named: the plugins the command line or QT_QPA_PLATFORM names ("wayland;xcb"), empty when
// neither does; qtsOwn: the list Qt takes by itself from the session's type. Nothing when no
// plugin of the list can open; an empty name when Qt's own choice opens as it is; else the
// plugin to name to Qt instead.
std::optional<QByteArray> platformToOpen(
    const QString &named, const QString &qtsOwn, const Reachable &reachable);

} // namespace windowsystemchoice
