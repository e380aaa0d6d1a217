// The benchmark window on a real Wayland compositor (sway, headless) at scale 1 and 2, with and
// without an X server beside it whose Xft.dpi asks X11 programs to scale: the window is scaled
// once, by the compositor, unless the user asked Qt for a scale of their own.
#include "programsandbox.h"
#include "virtualdisplay.h"
#include "waylandcompositor.h"

#include <QtTest>

#include <QImage>

class TestWayland : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scaledOnce_data();
    void scaledOnce();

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

void endProgram(QProcess &program)
{
    program.kill();
    program.waitForFinished(5000);
}

} // namespace

void TestWayland::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(VEXA_PROGRAM_DIR "/VexaBenchmark")));
    QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty(),
        "sway is not installed: scripts/setup installs it");
    QVERIFY2(x11.start(), qPrintable(x11.errorText()));
    QVERIFY(x11.setResources("Xft.dpi:\t192\n"));
}

void TestWayland::scaledOnce_data()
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

void TestWayland::scaledOnce()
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

    // The start button is drawn where the compositor placed the window, in the output's pixels:
    // one scale, the compositor's, between the window's layout and the screen.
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

QTEST_GUILESS_MAIN(TestWayland)
#include "tst_wayland.moc"
