#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A Wayland compositor of the test's own: sway on its headless back end, with one output of the
// given scale, in a runtime folder of its own. sway refuses to run as the superuser; started by
// one, it runs as the unprivileged user "nobody". Windows have no borders, so that a window's
// place and size in the tree are its own, and float, unless the compositor tiles as sway's
// default configuration does.
class WaylandCompositor
{
public:
    WaylandCompositor() = default;
    WaylandCompositor(const WaylandCompositor &) = delete;
    WaylandCompositor &operator=(const WaylandCompositor &) = delete;
    ~WaylandCompositor();

    // False, with errorText() saying why, when the compositor could not be started.
    enum class Placement { FloatEveryWindow, TileAsByDefault };
    bool start(double scale, const QSize &pixels = QSize(1920, 1080),
        Placement placement = Placement::FloatEveryWindow);
    void stop();
    QString errorText() const { return error; }

    // The environment a program connects to this compositor with (WAYLAND_DISPLAY as a path).
    QProcessEnvironment clientEnvironment(const QProcessEnvironment &base) const;

    // sway's answer to a command or query of its IPC (swaymsg's arguments); empty on failure.
    QByteArray message(const QStringList &arguments) const;
    // The place and size, in logical pixels, of the first window of this title; waited for up
    // to timeoutMs, empty when none appeared.
    QRect waitForWindow(const QString &title, int timeoutMs) const;
    QRect windowRect(const QString &title) const;
    // Whether the first window of this title floats instead of being tiled.
    bool windowFloats(const QString &title) const;
    // Gives the seat a pointer, which the headless back end has none of: a virtual one that
    // moves and presses as a user's mouse would (see tests/helpers/virtualpointer.cpp).
    bool addPointer();
    // One of the pointer's commands ("to X Y W H", "by DX DY", "press", "release"), done once
    // the compositor has it.
    bool pointerDoes(const QByteArray &command);
    // A picture of the output in its pixels, through grim.
    bool screenshot(const QString &path) const;

private:
    QTemporaryDir runtime;
    QProcess server;
    QProcess pointer;
    QString waylandSocket;
    QString ipcSocket;
    QString error;
};
