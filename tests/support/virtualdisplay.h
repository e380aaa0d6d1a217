#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

// An X server of the test's own (Xvfb on the first free display number), for the few checks
// that need a program's windows as a desktop sees them: their titles and sizes, and closing
// them the way a window manager does.
class VirtualDisplay
{
public:
    VirtualDisplay() = default;
    VirtualDisplay(const VirtualDisplay &) = delete;
    VirtualDisplay &operator=(const VirtualDisplay &) = delete;
    ~VirtualDisplay();

    // False, with errorText() saying why, when no server could be started.
    bool start();
    QString errorText() const { return error; }
    // The value for DISPLAY, such as ":3".
    QString name() const { return displayName; }

    // Publishes the desktop's resource database on the root window, as `xrdb` does; an empty
    // text removes it.
    bool setResources(const QByteArray &resources);

    // The first shown top-level window with this title (UTF-8), waited for up to timeoutMs; 0
    // when none appeared.
    unsigned long waitForWindow(const QString &title, int timeoutMs);
    QSize windowSize(unsigned long window);
    // Whether the window asks to stand above the others (_NET_WM_STATE_ABOVE), as the benchmark
    // window does.
    bool staysOnTop(unsigned long window);
    // The window's class as a task bar matches it with a desktop entry: instance and class name.
    QStringList windowClass(unsigned long window);
    // The size of the first icon the window carries for the task bar; empty when it has none.
    QSize windowIconSize(unsigned long window);
    // Asks the window to close, as the title bar's close button of a desktop does.
    bool closeWindow(unsigned long window);
    // Presses and releases a key (an X key name such as "Return") in the window.
    bool pressKey(unsigned long window, const char *keyName);

private:
    unsigned long findWindow(const QString &title);

    QProcess server;
    void *connection = nullptr;
    QString displayName;
    QString error;
};
