#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSize>
#include <QString>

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
