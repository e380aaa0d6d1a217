/*
 * Runs a private Xvfb and looks at its windows through a direct Xlib connection. start() launches
 * the server, reads the display number from its output and connects; the other calls work over
 * that connection and report failure without one. Windows are passed around as plain X IDs, which
 * may go stale at any moment, so a failed request counts as an ordinary result. Properties are
 * read by one pattern: ask, check type and format, copy, then free Xlib's buffer.
 */
#include "virtualdisplay.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

Display *asDisplay(void *connection)
{
    // The class holds the connection as void *, which keeps Xlib's names and macros out of the
    // header.
    return static_cast<Display *>(connection);
}

// Windows come and go while they are looked at; a request about one that is gone must not end
// the test.
int ignoreErrors(Display *, XErrorEvent *)
{
    // Xlib's default handler would end the process. With this one the failed call just returns its
    // failure value, which callers check.
    return 0;
}

QString windowTitle(Display *display, Window window)
{
    const Atom utf8Name = XInternAtom(display, "_NET_WM_NAME", False);
    const Atom utf8String = XInternAtom(display, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    QString title;
    // The length counts 32-bit units, so 1024 reads at most 4096 bytes of title. A window without
    // the property gives type None and so an empty title.
    if (XGetWindowProperty(display, window, utf8Name, 0, 1024, False, utf8String, &type, &format,
            &count, &remaining, &data)
            == Success
        && data && type == utf8String && format == 8)
        title = QString::fromUtf8(reinterpret_cast<const char *>(data), int(count));
    // Xlib may hand over a buffer even when type or format did not match, so it is freed outside
    // the check.
    if (data)
        XFree(data);
    return title;
}

} // namespace

VirtualDisplay::~VirtualDisplay()
{
    // The connection closes while the server still runs: closing it talks to the server, and Xlib
    // ends the process when it finds a connection broken.
    if (connection)
        XCloseDisplay(asDisplay(connection));
    if (server.state() != QProcess::NotRunning) {
        server.terminate();
        if (!server.waitForFinished(5000)) {
            server.kill();
            server.waitForFinished(5000);
        }
    }
}

bool VirtualDisplay::start()
{
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty()) {
        error = QStringLiteral("Xvfb is not installed");
        return false;
    }
    // The handler applies to the whole process, not just to this connection, and stays in place
    // after the object is gone.
    XSetErrorHandler(ignoreErrors);
    // The server picks a free display number and tells it once it accepts connections.
    server.setProcessChannelMode(QProcess::SeparateChannels);
    server.setStandardErrorFile(QProcess::nullDevice());
    // With -displayfd 1 the server writes its display number to standard output, which is why that
    // channel is read below while standard error is discarded.
    server.start(xvfb,
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
            QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
            QStringLiteral("1600x1200x24") });
    QByteArray number;
    QDeadlineTimer deadline(15000);
    // The number may arrive in pieces, and the newline marks its end: a first read of "1" could be
    // the start of "12". The loop also stops when the server exits, so a failed start does not use
    // up the 15 seconds.
    while (!number.contains('\n') && !deadline.hasExpired()
        && server.state() != QProcess::NotRunning) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    bool ok = false;
    const int display = number.trimmed().toInt(&ok);
    if (!ok) {
        error = QStringLiteral("Xvfb did not tell its display number");
        return false;
    }
    // A server that answers "3" becomes ":3", used for this connection and for the programs under
    // test.
    displayName = QLatin1Char(':') + QString::number(display);
    connection = XOpenDisplay(displayName.toLatin1().constData());
    if (!connection) {
        error = QStringLiteral("cannot connect to Xvfb on ") + displayName;
        return false;
    }
    return true;
}

bool VirtualDisplay::setResources(const QByteArray &resources)
{
    Display *display = asDisplay(connection);
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    // Qt and other toolkits read this property from the root window; deleting it differs from
    // leaving it there empty.
    if (resources.isEmpty())
        XDeleteProperty(display, root, XA_RESOURCE_MANAGER);
    else
        XChangeProperty(display, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
            reinterpret_cast<const unsigned char *>(resources.constData()), resources.size());
    // Waits until the server has handled the change, so a program started after this call finds
    // the new resources.
    XSync(display, False);
    return true;
}

// Expects an open connection; waitForWindow() checks that before calling. Looks only at direct
// children of the root, where top-level windows are as long as no window manager puts them into
// frames of its own.
unsigned long VirtualDisplay::findWindow(const QString &title)
{
    Display *display = asDisplay(connection);
    Window root = 0;
    Window parent = 0;
    Window *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    unsigned long found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        // A window gone since the query fails here and is passed over. Created but unmapped
        // windows are not viewable, so a title set early does not count as shown.
        if (XGetWindowAttributes(display, children[i], &attributes)
            && attributes.map_state == IsViewable && windowTitle(display, children[i]) == title)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

unsigned long VirtualDisplay::waitForWindow(const QString &title, int timeoutMs)
{
    if (!connection)
        return 0;
    unsigned long window = 0;
    // Stores the ID as it tests for it, so the successful check also leaves the result in window.
    const auto found = [&] { return (window = findWindow(title)) != 0; };
    // Checks once before waiting, so a timeout of 0 asks about the present moment. qWaitFor keeps
    // the test's own events running in between.
    if (found() || (timeoutMs > 0 && QTest::qWaitFor(found, timeoutMs)))
        return window;
    return 0;
}

QSize VirtualDisplay::windowSize(unsigned long window)
{
    XWindowAttributes attributes;
    if (!connection || !XGetWindowAttributes(asDisplay(connection), window, &attributes))
        return QSize();
    return QSize(attributes.width, attributes.height);
}

bool VirtualDisplay::staysOnTop(unsigned long window)
{
    Display *display = asDisplay(connection);
    if (!display)
        return false;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom above = XInternAtom(display, "_NET_WM_STATE_ABOVE", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    bool found = false;
    if (XGetWindowProperty(display, window, state, 0, 64, False, XA_ATOM, &type, &format, &count,
            &remaining, &data)
            == Success
        && data && type == XA_ATOM && format == 32) {
        // Xlib delivers format 32 items as longs, 8 bytes each on 64-bit Linux, which is the size
        // of an Atom; reading them as 32-bit integers would give wrong values.
        const auto *atoms = reinterpret_cast<const Atom *>(data);
        for (unsigned long i = 0; i < count; ++i)
            found = found || atoms[i] == above;
    }
    if (data)
        XFree(data);
    return found;
}

QStringList VirtualDisplay::windowClass(unsigned long window)
{
    XClassHint hint {};
    if (!connection || !XGetClassHint(asDisplay(connection), window, &hint))
        return QStringList();
    // Both names are copied before the strings, which XGetClassHint allocated for the caller, are
    // freed.
    const QStringList names { QString::fromLatin1(hint.res_name),
        QString::fromLatin1(hint.res_class) };
    XFree(hint.res_name);
    XFree(hint.res_class);
    return names;
}

QSize VirtualDisplay::windowIconSize(unsigned long window)
{
    Display *display = asDisplay(connection);
    if (!display)
        return QSize();
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char *data = nullptr;
    QSize size;
    // Icon data starts with width and height, followed by the pixels. Asking for 2 items fetches
    // just the size: an icon of 48 by 48 gives 48 and 48.
    if (XGetWindowProperty(display, window, XInternAtom(display, "_NET_WM_ICON", False), 0, 2,
            False, XA_CARDINAL, &type, &format, &count, &remaining, &data)
            == Success
        && data && format == 32 && count == 2) {
        // Format 32 comes as longs, whatever their size.
        const auto *values = reinterpret_cast<const long *>(data);
        size = QSize(int(values[0]), int(values[1]));
    }
    if (data)
        XFree(data);
    return size;
}

bool VirtualDisplay::closeWindow(unsigned long window)
{
    Display *display = asDisplay(connection);
    if (!display)
        return false;
    // This is a request which the program may refuse or answer with a question. The event mask is
    // empty, so the event goes to the client that created the window.
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    // A true result means that the message was sent, not that the window has closed; a test has to
    // wait for that separately.
    const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
    XFlush(display);
    return sent;
}

bool VirtualDisplay::pressKey(unsigned long window, const char *keyName)
{
    Display *display = asDisplay(connection);
    if (!display)
        return false;
    const KeySym symbol = XStringToKeysym(keyName);
    // Both an unknown name and a symbol that no key of this keyboard produces end up as code 0,
    // which is refused.
    const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(display, symbol);
    if (!code)
        return false;
    // The modifier state stays zero, so the key arrives as pressed alone, without Shift or
    // Control.
    XEvent event {};
    event.xkey.display = display;
    event.xkey.window = window;
    event.xkey.root = DefaultRootWindow(display);
    event.xkey.time = CurrentTime;
    event.xkey.same_screen = True;
    event.xkey.keycode = code;
    bool sent = true;
    for (const int type : { KeyPress, KeyRelease }) {
        event.xkey.type = type;
        // The call stands before "&& sent" so that the release goes out even when the press
        // failed. Propagation is on: if no client selected key events on this window, the event
        // passes to its ancestors.
        sent = XSendEvent(
                   display, window, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &event)
                != 0
            && sent;
    }
    XFlush(display);
    return sent;
}
