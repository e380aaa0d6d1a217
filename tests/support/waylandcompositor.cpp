/*
 * Runs a headless sway in a temporary runtime folder and questions it through swaymsg. start()
 * writes the configuration, launches sway and polls until its sockets exist and a query is
 * answered; the two socket paths found there are what the later calls depend on. Window queries
 * fetch the whole layout tree as JSON and search it by title. The pointer is a separate helper
 * process, told one command a time and answering each with a line. stop() ends the helper before
 * the compositor it is connected to.
 */
#include "waylandcompositor.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t unprivilegedId = 65534; // nobody, nogroup

// The node of the tree whose name is title, looked for through tiled and floating nodes.
QJsonObject findNode(const QJsonObject &node, const QString &title)
{
    // Windows have type "con" or "floating_con". The ending rules out outputs and workspaces,
    // whose names could equal a title.
    if (node.value(QStringLiteral("name")).toString() == title
        && node.value(QStringLiteral("type")).toString().endsWith(QLatin1String("con")))
        return node;
    for (const char *children : { "nodes", "floating_nodes" }) {
        for (const QJsonValue &child : node.value(QLatin1String(children)).toArray()) {
            const QJsonObject found = findNode(child.toObject(), title);
            // An empty object stands for "not found" at each level, so the search goes on with the
            // next child and the first match in tree order wins.
            if (!found.isEmpty())
                return found;
        }
    }
    return QJsonObject();
}

} // namespace

WaylandCompositor::~WaylandCompositor()
{
    stop();
}

bool WaylandCompositor::start(double scale, const QSize &pixels, Placement placement)
{
    const QString sway = QStandardPaths::findExecutable(QStringLiteral("sway"));
    if (sway.isEmpty()) {
        error = QStringLiteral("sway is not installed (scripts/setup installs it)");
        return false;
    }
    if (!runtime.isValid()) {
        error = QStringLiteral("no runtime folder");
        return false;
    }
    const bool superuser = geteuid() == 0;
    const QByteArray folder = QFile::encodeName(runtime.path());
    // sway creates its sockets in this folder after giving up root, so the unprivileged user has
    // to own it.
    if (superuser && (chown(folder.constData(), unprivilegedId, unprivilegedId) != 0)) {
        error = QStringLiteral("cannot hand the runtime folder to nobody");
        return false;
    }
    chmod(folder.constData(), 0700);
    const QString config = runtime.filePath(QStringLiteral("config"));
    QFile configFile(config);
    if (!configFile.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("cannot write the compositor's configuration");
        return false;
    }
    // The resolution is in physical pixels, while window places are logical: 1920x1080 at scale 2
    // leaves a desktop of 960x540.
    configFile.write(QStringLiteral("output HEADLESS-1 resolution %1x%2 position 0 0 scale %3\n"
                                    "xwayland disable\n"
                                    "default_border none\n"
                                    "default_floating_border none\n"
                                    "focus_follows_mouse no\n")
                         .arg(pixels.width())
                         .arg(pixels.height())
                         .arg(scale)
                         .toUtf8());
    // The pattern matches any title, so windows float as they appear; without the rule sway tiles
    // them to fill the output.
    if (placement == Placement::FloatEveryWindow)
        configFile.write("for_window [title=\".*\"] floating enable\n");
    configFile.close();
    if (superuser)
        chown(QFile::encodeName(config).constData(), unprivilegedId, unprivilegedId);

    // Built from nothing, not from the test's environment, so sway does not see the DISPLAY or
    // WAYLAND_DISPLAY of a session the test runs in.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
    environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
    environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
    server.setProcessEnvironment(environment);
    server.setStandardOutputFile(QProcess::nullDevice());
    // Kept in a file because the end of this log becomes the error text when sway does not get
    // ready.
    server.setStandardErrorFile(runtime.filePath(QStringLiteral("sway.log")));
    QStringList arguments { QStringLiteral("-c"), config };
    if (superuser) {
        // setpriv changes the IDs and then replaces itself with sway, so the process held in
        // server is sway itself and stop() signals the right one.
        server.start(QStringLiteral("setpriv"),
            QStringList { QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                QStringLiteral("--clear-groups"), sway }
                + arguments);
    } else {
        server.start(sway, arguments);
    }
    if (!server.waitForStarted(10000)) {
        error = QStringLiteral("sway did not start: ") + server.errorString();
        return false;
    }
    // The compositor is ready once it answers on its IPC socket.
    QDeadlineTimer deadline(20000);
    const QDir folderDir(runtime.path());
    while (!deadline.hasExpired() && server.state() == QProcess::Running) {
        // Qt lists sockets as system files; without QDir::System they would not appear.
        const QStringList sockets = folderDir.entryList(
            { QStringLiteral("sway-ipc.*.sock") }, QDir::System | QDir::Files);
        const QStringList displays
            = folderDir.entryList({ QStringLiteral("wayland-*") }, QDir::System | QDir::Files);
        QStringList waylands;
        for (const QString &name : displays) {
            // A lock file lies beside the socket, such as wayland-1.lock next to wayland-1, and
            // must not be taken for it.
            if (!name.endsWith(QLatin1String(".lock")))
                waylands << name;
        }
        if (!sockets.isEmpty() && !waylands.isEmpty()) {
            ipcSocket = folderDir.filePath(sockets.first());
            waylandSocket = folderDir.filePath(waylands.first());
            // The socket files appear before sway necessarily answers, so one query has to
            // succeed. Until then the paths are looked up anew each round.
            if (!message({ QStringLiteral("-t"), QStringLiteral("get_outputs") }).isEmpty())
                return true;
        }
        QTest::qWait(50);
    }
    QFile log(runtime.filePath(QStringLiteral("sway.log")));
    log.open(QIODevice::ReadOnly);
    // Only the last 800 bytes are kept, since the reason for a failure tends to stand at the end
    // of the log.
    error = QStringLiteral("sway did not become ready: ")
        + QString::fromUtf8(log.readAll().right(800));
    return false;
}

namespace {

// Waits for the pointer's answer line.
bool answered(QProcess &pointer, const QByteArray &answer)
{
    // A line may come in parts, so they are gathered up to the newline. An exit of the helper or
    // 10 seconds without a full line gives a text that does not match, and so false.
    QByteArray said;
    QDeadlineTimer deadline(10000);
    while (!said.endsWith('\n') && pointer.state() == QProcess::Running && !deadline.hasExpired()) {
        pointer.waitForReadyRead(100);
        said += pointer.readLine();
    }
    return said == answer + '\n';
}

} // namespace

// Needs a successful start() first, which finds the socket the helper connects to. Waiting for
// "ready" keeps the first command from being sent too early.
bool WaylandCompositor::addPointer()
{
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    pointer.setProcessEnvironment(environment);
    pointer.start(QStringLiteral(VEXA_TEST_HELPERS_DIR "/virtualpointer"), QStringList());
    return pointer.waitForStarted(10000) && answered(pointer, "ready");
}

bool WaylandCompositor::pointerDoes(const QByteArray &command)
{
    // The answer is read before the next command can be written, which keeps commands and answers
    // in step.
    return pointer.write(command + '\n') > 0 && answered(pointer, "ok");
}

void WaylandCompositor::stop()
{
    if (pointer.state() != QProcess::NotRunning) {
        // Closing its input tells the helper that no more commands come, giving it 5 seconds to
        // end by itself before it is killed.
        pointer.closeWriteChannel();
        if (!pointer.waitForFinished(5000))
            pointer.kill();
        pointer.waitForFinished(5000);
    }
    // Makes a repeated call harmless: the destructor calls stop() again after a test has done so.
    if (server.state() == QProcess::NotRunning)
        return;
    server.terminate();
    if (!server.waitForFinished(5000)) {
        server.kill();
        server.waitForFinished(5000);
    }
}

QProcessEnvironment WaylandCompositor::clientEnvironment(const QProcessEnvironment &base) const
{
    QProcessEnvironment environment = base;
    // A full path, which Wayland clients take as it is, without looking in XDG_RUNTIME_DIR; the
    // base environment can therefore keep its own runtime folder.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
    return environment;
}

QByteArray WaylandCompositor::message(const QStringList &arguments) const
{
    QProcess swaymsg;
    swaymsg.setStandardErrorFile(QProcess::nullDevice());
    swaymsg.start(
        QStringLiteral("swaymsg"), QStringList { QStringLiteral("-s"), ipcSocket } + arguments);
    // swaymsg also exits with an error when sway rejects a command, so a refused command and an
    // unreachable compositor both give an empty answer.
    if (!swaymsg.waitForFinished(10000) || swaymsg.exitCode() != 0)
        return QByteArray();
    return swaymsg.readAllStandardOutput();
}

QRect WaylandCompositor::windowRect(const QString &title) const
{
    // A failed query needs no check of its own: empty bytes parse to an empty object, in which no
    // node is found, so the result is an empty rectangle.
    const QJsonObject tree
        = QJsonDocument::fromJson(message({ QStringLiteral("-t"), QStringLiteral("get_tree") }))
              .object();
    const QJsonObject node = findNode(tree, title);
    if (node.isEmpty())
        return QRect();
    const QJsonObject rect = node.value(QStringLiteral("rect")).toObject();
    return QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
        rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt());
}

bool WaylandCompositor::windowFloats(const QString &title) const
{
    const QJsonObject tree
        = QJsonDocument::fromJson(message({ QStringLiteral("-t"), QStringLiteral("get_tree") }))
              .object();
    // A window that does not exist has no type and so counts as not floating; wait for the window
    // before relying on false.
    return findNode(tree, title).value(QStringLiteral("type")).toString()
        == QLatin1String("floating_con");
}

QRect WaylandCompositor::waitForWindow(const QString &title, int timeoutMs) const
{
    QRect rect;
    (void)QTest::qWaitFor(
        [&] {
            // The outcome of the wait can be ignored because rect keeps the last lookup: the
            // window's place if it appeared, empty otherwise.
            rect = windowRect(title);
            return !rect.isEmpty();
        },
        timeoutMs);
    return rect;
}

bool WaylandCompositor::screenshot(const QString &path) const
{
    QProcess grim;
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), waylandSocket);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    grim.setProcessEnvironment(environment);
    grim.start(QStringLiteral("grim"), { path });
    // grim has written the file by the time it exits, so path can be read as soon as this returns
    // true.
    return grim.waitForFinished(20000) && grim.exitCode() == 0;
}
