// The benchmark window on a real Wayland compositor (sway, headless) at scale 1 and 2, with and
// without an X server beside it whose Xft.dpi asks X11 programs to scale: the window is scaled
// once, by the compositor, unless the user asked Qt for a scale of their own.
#include "programsandbox.h"
#include "virtualdisplay.h"
#include "waylandcompositor.h"

#include <QtTest>

#include <QImage>

class tst_wayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scaledOnce_data();
    void scaledOnce();
    void movedByTheCompositor();
    void floatsWhereTheCompositorTiles();
    void sessionKnownOnlyByItsSocket_data();
    void sessionKnownOnlyByItsSocket();

private:
    VirtualDisplay x11;
};

namespace {

const char agreement[] = "BenchmarkAgreeLicense";
const QString windowTitle = QStringLiteral("VexaBenchmark");

// The benchmark window, the terms already accepted, on the compositor.
bool startWindow(ProgramSandbox &sandbox, QProcess &program, const QProcessEnvironment &environment)
{
    sandbox.setUninstallValue(QLatin1String(agreement), true);
    program.setProcessEnvironment(environment);
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(sandbox.program(), QStringList());
    return program.waitForStarted(10000);
}

// Whether the output shows the start button's blue where the window's layout puts it: the
// window is then drawn and in its place, one scale (the compositor's) between its layout and
// the screen, or the user's factor on top of it.
bool startButtonDrawn(const WaylandCompositor &compositor, const QRect &window, double scale,
    double userFactor, const QString &path)
{
    const QPoint button(
        int((window.x() + 120 * userFactor) * scale), int((window.y() + 380 * userFactor) * scale));
    return compositor.screenshot(path)
        && QImage(path).pixelColor(button) == QColor(0x01, 0x78, 0xfb);
}

void endProgram(QProcess &program)
{
    program.kill();
    program.waitForFinished(5000);
}

} // namespace

void tst_wayland::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(VEXA_PROGRAM_DIR "/VexaBenchmark")));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty(),
        "sway is not installed: scripts/setup installs it");
    QVERIFY2(x11.start(), qPrintable(x11.errorText()));
    QVERIFY(x11.setResources("Xft.dpi:\t192\n"));
}

void tst_wayland::scaledOnce_data()
{
    QTest::addColumn<double>("scale");
    // An X server beside the compositor, with Xft.dpi 192, as desktops set it for X11 programs.
    QTest::addColumn<bool>("xBeside");
    // How the platform is chosen: by QT_QPA_PLATFORM, or by the session's type alone.
    QTest::addColumn<bool>("bySession");
    QTest::addColumn<QString>("userScale");
    QTest::addColumn<QSize>("size"); // logical pixels, as the compositor places the window

    QTest::newRow("scale 1") << 1.0 << false << false << QString() << QSize(666, 429);
    QTest::newRow("scale 2") << 2.0 << false << false << QString() << QSize(666, 429);
    QTest::newRow("scale 1 beside a 192 dpi X server")
        << 1.0 << true << false << QString() << QSize(666, 429);
    QTest::newRow("scale 2 beside a 192 dpi X server")
        << 2.0 << true << false << QString() << QSize(666, 429);
    QTest::newRow("scale 2 beside a 192 dpi X server, chosen by the session")
        << 2.0 << true << true << QString() << QSize(666, 429);
    QTest::newRow("user's own factor at scale 1")
        << 1.0 << true << false << QStringLiteral("2") << QSize(1332, 858);
}

void tst_wayland::scaledOnce()
{
    QFETCH(double, scale);
    QFETCH(bool, xBeside);
    QFETCH(bool, bySession);
    QFETCH(QString, userScale);
    QFETCH(QSize, size);

    WaylandCompositor compositor;
    QVERIFY2(compositor.start(scale), qPrintable(compositor.errorText()));
    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcessEnvironment environment = compositor.clientEnvironment(sandbox.environment());
    environment.remove(QStringLiteral("DISPLAY"));
    if (xBeside)
        environment.insert(QStringLiteral("DISPLAY"), x11.name());
    if (bySession) {
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    }
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    if (!userScale.isEmpty())
        environment.insert(QStringLiteral("QT_SCALE_FACTOR"), userScale);
    QProcess program;
    QVERIFY(startWindow(sandbox, program, environment));
    const QRect window = compositor.waitForWindow(windowTitle, 20000);
    QVERIFY2(!window.isEmpty(), "the window did not show on the compositor");
    QCOMPARE(window.size(), size);

    const QString shots = qEnvironmentVariable("VEXA_TEST_SCREENSHOTS");
    const QString path = shots.isEmpty() ? sandbox.root() + QStringLiteral("/screen.png")
                                         : shots + QStringLiteral("/wayland-")
            + QString::fromLatin1(QTest::currentDataTag())
                  .replace(QLatin1Char(' '), QLatin1Char('-'))
            + QStringLiteral(".png");
    // The first frame may come after the window is placed.
    const double factor = scale * (userScale.isEmpty() ? 1.0 : userScale.toDouble());
    const QPoint button(int((window.x() + 120 * factor / scale) * scale),
        int((window.y() + 380 * factor / scale) * scale));
    QTRY_VERIFY_WITH_TIMEOUT(
        compositor.screenshot(path) && QImage(path).pixelColor(button) == QColor(0x01, 0x78, 0xfb),
        10000);
    endProgram(program);
}

// A frameless window cannot place itself on Wayland: only the compositor's move carries it, and
// only from the title strip. A drag on the cover comes first; the strip's drag that follows is
// then the only move there was.
void tst_wayland::movedByTheCompositor()
{
    WaylandCompositor compositor;
    const QSize pixels(1920, 1080);
    QVERIFY2(compositor.start(2.0, pixels), qPrintable(compositor.errorText()));
    QVERIFY(compositor.addPointer());
    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcess program;
    QVERIFY(startWindow(sandbox, program, compositor.clientEnvironment(sandbox.environment())));
    const QRect before = compositor.waitForWindow(windowTitle, 20000);
    QVERIFY(!before.isEmpty());
    // The compositor takes the pointer to the window once the window stands where the tree says.
    QTRY_VERIFY_WITH_TIMEOUT(startButtonDrawn(compositor, before, 2.0, 1.0,
                                 sandbox.root() + QStringLiteral("/screen.png")),
        10000);

    const QSize layout = pixels / 2;
    auto to = [&](const QPoint &at) {
        return compositor.pointerDoes(QStringLiteral("to %1 %2 %3 %4")
                                          .arg(at.x())
                                          .arg(at.y())
                                          .arg(layout.width())
                                          .arg(layout.height())
                                          .toLatin1());
    };
    auto by = [&](const QPoint &step) {
        return compositor.pointerDoes(
            QStringLiteral("by %1 %2").arg(step.x()).arg(step.y()).toLatin1());
    };
    const QPoint travel(120, 70);

    // On the cover: nothing moves, however far the pointer goes.
    QVERIFY(to(before.topLeft() + QPoint(300, 100)));
    QVERIFY(compositor.pointerDoes("press"));
    QVERIFY(by(travel));
    QVERIFY(compositor.pointerDoes("release"));

    // On the strip: the window asks the compositor to move it once it has the press, and from
    // then on it keeps its place under the pointer.
    QVERIFY(to(before.topLeft() + QPoint(300, 16)));
    QVERIFY(compositor.pointerDoes("press"));
    const QPoint step(2, 1);
    QPoint beforeTheMove;
    QDeadlineTimer deadline(10000);
    while (compositor.windowRect(windowTitle).topLeft() == before.topLeft()
        && !deadline.hasExpired()) {
        QVERIFY(by(step));
        beforeTheMove += step;
    }
    QVERIFY2(!deadline.hasExpired(), "the compositor never moved the window");
    QVERIFY(by(travel - beforeTheMove));
    QVERIFY(compositor.pointerDoes("release"));
    // The move began on one of the pointer's first steps: the window went the rest of the way,
    // and not a pixel of the cover's drag.
    const QPoint moved = compositor.windowRect(windowTitle).topLeft() - before.topLeft();
    QVERIFY2(moved.x() <= travel.x() && moved.x() >= travel.x() - beforeTheMove.x()
            && moved.y() <= travel.y() && moved.y() >= travel.y() - beforeTheMove.y(),
        qPrintable(QStringLiteral("moved by %1, %2 after %3 steps")
                       .arg(moved.x())
                       .arg(moved.y())
                       .arg(beforeTheMove.y())));
    endProgram(program);
}

// sway's own rules tile every window that does not ask otherwise: the window, of one size only,
// floats at that size instead of being stretched over the output with its layout in a corner.
void tst_wayland::floatsWhereTheCompositorTiles()
{
    WaylandCompositor compositor;
    QVERIFY2(
        compositor.start(1.0, QSize(1920, 1080), WaylandCompositor::Placement::TileAsByDefault),
        qPrintable(compositor.errorText()));
    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcessEnvironment environment = compositor.clientEnvironment(sandbox.environment());
    environment.remove(QStringLiteral("DISPLAY"));
    QProcess program;
    QVERIFY(startWindow(sandbox, program, environment));
    const QRect window = compositor.waitForWindow(windowTitle, 20000);
    QVERIFY2(!window.isEmpty(), "the window did not show on the compositor");
    QVERIFY2(compositor.windowFloats(windowTitle), "the window was tiled");
    QCOMPARE(window.size(), QSize(666, 429));
    endProgram(program);
}

void tst_wayland::sessionKnownOnlyByItsSocket_data()
{
    QTest::addColumn<bool>("headless");
    QTest::addColumn<bool>("compositor"); // WAYLAND_DISPLAY names a compositor that runs
    QTest::addColumn<QByteArray>("error"); // the error stream's line of a start that ends

    QTest::newRow("windowed") << false << true << QByteArray();
    QTest::newRow("headless") << true << true << QByteArray();
    QTest::newRow("windowed, no compositor at the socket")
        << false << false
        << QByteArray("VexaBenchmark: no display can be reached (DISPLAY is not set)");
    // Without a screen a failed headless run ends, with its reason.
    QTest::newRow("headless, no compositor at the socket")
        << true << false << QByteArray("Test failed: ");
}

// A Wayland session known only by WAYLAND_DISPLAY, as a compositor started from a console
// without an X server leaves it: no DISPLAY, no XDG_SESSION_TYPE. The window shows on the
// compositor; where none answers, the start says why and ends, and never aborts.
void tst_wayland::sessionKnownOnlyByItsSocket()
{
    QFETCH(bool, headless);
    QFETCH(bool, compositor);
    QFETCH(QByteArray, error);

    WaylandCompositor sway;
    QVERIFY2(sway.start(1.0), qPrintable(sway.errorText()));
    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    QProcessEnvironment environment = sway.clientEnvironment(sandbox.environment());
    for (const char *name : { "DISPLAY", "QT_QPA_PLATFORM", "XDG_SESSION_TYPE" })
        environment.remove(QLatin1String(name));
    if (!compositor)
        environment.insert(
            QStringLiteral("WAYLAND_DISPLAY"), sandbox.root() + QStringLiteral("/wayland-9"));
    sandbox.setUninstallValue(QLatin1String(agreement), true);
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(
        sandbox.program(), headless ? QStringList { QStringLiteral("--silence") } : QStringList());
    QVERIFY(program.waitForStarted(10000));
    if (compositor) {
        const QRect window = sway.waitForWindow(windowTitle, 20000);
        QVERIFY2(!window.isEmpty(), program.readAllStandardError().constData());
        QCOMPARE(program.state(), QProcess::Running);
        endProgram(program);
        return;
    }
    QVERIFY(program.waitForFinished(30000));
    const QByteArray errors = program.readAllStandardError();
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QVERIFY2(program.exitCode() == 1, errors.constData());
    QVERIFY2(errors.contains(error), errors.constData());
}

QTEST_GUILESS_MAIN(tst_wayland)
#include "tst_wayland.moc"
