// The frameless windows dragged by their title strip on a real X server, driven by xdotool as a
// user's mouse would: with a window manager (openbox), which carries out the move the window
// asks it for, and without one, where the window moves itself. Either way the window follows
// the pointer exactly, and only from the strip.
#include "programsandbox.h"
#include "virtualdisplay.h"

#include <QtTest>

// Starts the program as a child process on a virtual display, presses and moves the mouse there,
// and compares the window's position before and after. The slots keep no state between them: each
// data row builds its own display, sandbox and processes. Their order matters: the display comes
// first, then the window manager if the row has one, then the program, and only then the pointer.
// What the test learns about the window comes back as text printed by xdotool. If initTestCase
// fails, Qt Test runs none of the rows.
class tst_systemmove : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void followsThePointer_data();
    void followsThePointer();
};

namespace {

const char agreement[] = "BenchmarkAgreeLicense";

// What xdotool printed; empty when it failed.
QByteArray xdotool(const QString &display, const QStringList &arguments)
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    // The wait is also the limit for commands that block by themselves, such as a search with
    // --sync for a window that never shows.
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return QByteArray();
    const QByteArray out = tool.readAllStandardOutput();
    // Mouse commands succeed without printing anything. The line feed stands in for that silence,
    // so callers can take an empty result to mean failure.
    return out.isEmpty() ? QByteArray("\n") : out;
}

// Reads the window's position from xdotool's KEY=value lines: "X=120" and "Y=80" give (120, 80).
// When the command fails, no line matches and (-1, -1) is returned.
QPoint windowPlace(const QString &display, const QByteArray &window)
{
    QPoint place(-1, -1);
    const QByteArray shell = xdotool(display,
        { QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
            QString::fromLatin1(window) });
    for (const QByteArray &line : shell.split('\n')) {
        if (line.startsWith("X="))
            place.setX(line.mid(2).toInt());
        if (line.startsWith("Y="))
            place.setY(line.mid(2).toInt());
    }
    return place;
}

// Whether a window manager has taken the screen: it names itself on the root window.
bool managed(const QString &display)
{
    QProcess xprop;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    xprop.setProcessEnvironment(environment);
    xprop.start(QStringLiteral("xprop"),
        { QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK") });
    // The text decides, not the exit code: a window id is printed only when the property is set on
    // the root window.
    return xprop.waitForFinished(10000) && xprop.readAllStandardOutput().contains("window id");
}

} // namespace

void tst_systemmove::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(VEXA_PROGRAM_DIR "/VexaBenchmark")));
    for (const char *tool : { "xdotool", "openbox", "xprop" })
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty(),
            qPrintable(QStringLiteral("%1 is not installed: scripts/setup installs it").arg(tool)));
}

void tst_systemmove::followsThePointer_data()
{
    QTest::addColumn<bool>("windowManager");
    QTest::newRow("openbox") << true;
    QTest::newRow("no window manager") << false;
}

void tst_systemmove::followsThePointer()
{
    QFETCH(bool, windowManager);
    // Declared before the processes that use it, so it is destroyed after them. A failed check
    // returns from the function early, and the QProcess destructors then end whatever still runs.
    VirtualDisplay display;
    QVERIFY2(display.start(), qPrintable(display.errorText()));
    QProcess manager;
    if (windowManager) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), display.name());
        manager.setProcessEnvironment(environment);
        manager.setStandardOutputFile(QProcess::nullDevice());
        manager.setStandardErrorFile(QProcess::nullDevice());
        manager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        QVERIFY(manager.waitForStarted(10000));
        // A started process does not yet manage windows. Without this wait the program could show
        // its window before openbox has taken the screen.
        QTRY_VERIFY_WITH_TIMEOUT(managed(display.name()), 20000);
    }

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    sandbox.setUninstallValue(QLatin1String(agreement), true);
    QProcessEnvironment environment = sandbox.environment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    // Names the X11 platform outright, so that a Wayland session around the test cannot draw the
    // program away from the virtual display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(sandbox.program(), QStringList());
    // The search prints one window id per line and the first is taken. A failed search leaves the
    // id empty, which the next check catches.
    const QByteArray window = xdotool(display.name(),
        { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--name"), QStringLiteral("^VexaBenchmark$") })
                                  .split('\n')
                                  .value(0);
    QVERIFY2(!window.isEmpty(), "the window did not show");
    const QPoint before = windowPlace(display.name(), window);
    QVERIFY(before.x() >= 0);

    auto pointerTo = [&](const QPoint &at) {
        return !xdotool(display.name(),
            { QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                QString::number(at.y()) })
                    .isEmpty();
    };
    auto button = [&](const char *action) {
        return !xdotool(display.name(), { QLatin1String(action), QStringLiteral("1") }).isEmpty();
    };
    const QPoint travel(150, 90);

    // On the cover below the strip: the window stays.
    const QPoint onCover = before + QPoint(300, 100);
    QVERIFY(pointerTo(onCover));
    QVERIFY(button("mousedown"));
    QVERIFY(pointerTo(onCover + travel));
    QVERIFY(button("mouseup"));

    // On the strip: once the drag has begun, the window keeps its place under the pointer.
    const QPoint onStrip = before + QPoint(300, 16);
    QVERIFY(pointerTo(onStrip));
    QVERIFY(button("mousedown"));
    QPoint step;
    QDeadlineTimer deadline(10000);
    // The window starts moving some time after the press, so the pointer advances in small steps
    // until a new position is read. After three rounds it stands (6, 3) from where it was pressed.
    while (windowPlace(display.name(), window) == before && !deadline.hasExpired()) {
        step += QPoint(2, 1);
        QVERIFY(pointerTo(onStrip + step));
    }
    QVERIFY2(!deadline.hasExpired(), "the window never moved");
    // The target is counted from the press, not from the last step, so the whole drag is (150, 90)
    // however many steps came before.
    QVERIFY(pointerTo(onStrip + travel));
    QVERIFY(button("mouseup"));
    // Polled because the last move may still be under way when the button is released. A window
    // that began at (100, 80) must end at exactly (250, 170).
    QTRY_COMPARE_WITH_TIMEOUT(windowPlace(display.name(), window), before + travel, 10000);

    program.kill();
    program.waitForFinished(5000);
    if (windowManager) {
        manager.terminate();
        manager.waitForFinished(5000);
    }
}

// The test needs no display of its own: only its child processes connect to one.
QTEST_GUILESS_MAIN(tst_systemmove)
#include "tst_systemmove.moc"
