// The benchmark as a screen reader and a keyboard meet it: the built program on an X server of
// its own with a session bus and the accessibility bus, read by a real AT-SPI client (pyatspi).
// The controls are found by the names and roles they show, and Return starts a run without any
// button taking the focus.
#include "programsandbox.h"
#include "virtualdisplay.h"

#include <QtTest>

class tst_accessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void namedAndStartedByKeyboard_data();
    void namedAndStartedByKeyboard();

private:
    VirtualDisplay display;
    QProcess bus;
    QString busAddress;
};

namespace {

const char agreement[] = "BenchmarkAgreeLicense";
const QString client = QStringLiteral(VEXA_SOURCE_DIR "/tests/e2e/atspi_client.py");

} // namespace

void tst_accessibility::initTestCase()
{
    QVERIFY(QFile::exists(QStringLiteral(VEXA_PROGRAM_DIR "/VexaBenchmark")));
    for (const char *tool : { "dbus-daemon", "xdotool", "/usr/libexec/at-spi-bus-launcher" })
        QVERIFY2(!QStandardPaths::findExecutable(QLatin1String(tool)).isEmpty()
                || QFile::exists(QLatin1String(tool)),
            qPrintable(QStringLiteral("%1 is missing: scripts/setup installs it").arg(tool)));
    QProcess pyatspi;
    pyatspi.start(QStringLiteral("/usr/bin/python3"),
        { QStringLiteral("-c"), QStringLiteral("import pyatspi") });
    QVERIFY2(pyatspi.waitForFinished(30000) && pyatspi.exitCode() == 0,
        "python3-pyatspi is missing: scripts/setup installs it");
    QVERIFY2(display.start(), qPrintable(display.errorText()));
}

// A session bus of each row's own; the accessibility bus starts on it when first asked for, and
// knows only the row's program.
void tst_accessibility::init()
{
    bus.start(QStringLiteral("dbus-daemon"),
        { QStringLiteral("--session"), QStringLiteral("--nofork"),
            QStringLiteral("--print-address=1") });
    QVERIFY(bus.waitForStarted(10000));
    QByteArray address;
    QDeadlineTimer deadline(10000);
    while (!address.contains('\n') && !deadline.hasExpired() && bus.state() == QProcess::Running) {
        bus.waitForReadyRead(100);
        address += bus.readAllStandardOutput();
    }
    busAddress = QString::fromUtf8(address.trimmed());
    QVERIFY2(!busAddress.isEmpty(), "the session bus did not start");
}

void tst_accessibility::cleanup()
{
    bus.terminate();
    bus.waitForFinished(5000);
}

void tst_accessibility::namedAndStartedByKeyboard_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QStringList>("controls"); // NAME=ROLE, as the window first shows them
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("afterRun"); // what the window shows once the run has ended

    const QStringList english { QStringLiteral("VexaBenchmark=frame"),
        QStringLiteral("Start Testing=push button"), QStringLiteral("Close=push button"),
        QStringLiteral("Hardware Test=label") };
    const QStringList chinese { QStringLiteral("VexaBenchmark=frame"),
        QStringLiteral("开始测试=push button"), QStringLiteral("关闭=push button"),
        QStringLiteral("硬件测试=label") };
    QTest::newRow("English, Return") << "C.UTF-8" << english << "Return"
                                     << "Test Again=push button";
    QTest::newRow("English, Space") << "C.UTF-8" << english << "space"
                                    << "Test Again=push button";
    QTest::newRow("Chinese, Return")
        << "zh_CN.UTF-8" << chinese << "Return" << QStringLiteral("重新测试=push button");
}

void tst_accessibility::namedAndStartedByKeyboard()
{
    QFETCH(QString, language);
    QFETCH(QStringList, controls);
    QFETCH(QString, key);
    QFETCH(QString, afterRun);

    ProgramSandbox sandbox;
    QVERIFY(sandbox.isValid());
    sandbox.setUninstallValue(QLatin1String(agreement), true);
    QProcessEnvironment environment = sandbox.environment();
    environment.insert(QStringLiteral("DISPLAY"), display.name());
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
    environment.insert(QStringLiteral("LANG"), language);
    environment.remove(QStringLiteral("LANGUAGE"));
    QProcessEnvironment programEnvironment = environment;
    programEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    programEnvironment.insert(
        QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    // Under the sanitizers, a full stack for every allocation makes the program with its
    // accessibility bridge too slow to answer the reader in time; its leaks are not this test's.
    QString sanitizer = programEnvironment.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.isEmpty()) {
        sanitizer.replace(
            QStringLiteral("fast_unwind_on_malloc=0"), QStringLiteral("fast_unwind_on_malloc=1"));
        programEnvironment.insert(QStringLiteral("ASAN_OPTIONS"), sanitizer);
    }
    QProcess program;
    program.setProcessEnvironment(programEnvironment);
    program.start(sandbox.program(), QStringList());
    QVERIFY(program.waitForStarted(10000));

    auto ask = [&](const QStringList &wanted) {
        QProcess reader;
        // The client reads the names in UTF-8, whichever locales the system has.
        QProcessEnvironment readerEnvironment = environment;
        readerEnvironment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        reader.setProcessEnvironment(readerEnvironment);
        reader.setProcessChannelMode(QProcess::MergedChannels);
        reader.start(QStringLiteral("/usr/bin/python3"),
            QStringList { client, QStringLiteral("VexaBenchmark"), QStringLiteral("45") } + wanted);
        reader.waitForFinished(90000);
        return std::make_pair(reader.exitCode(), QString::fromUtf8(reader.readAll()));
    };
    // The reader looks once the window shows, when the program's accessibility bridge has long
    // been made: Qt 5.15's bridge registers no application when it is made after the
    // accessibility bus has started and a reader is on it (docs/behaviour.md).
    QProcess mapped;
    mapped.setProcessEnvironment(environment);
    mapped.start(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--name"), QStringLiteral("^VexaBenchmark$") });
    QVERIFY(mapped.waitForFinished(60000));
    QCOMPARE(mapped.exitCode(), 0);
    const auto [shownCode, shown] = ask(controls);
    QVERIFY2(shownCode == 0, qPrintable(shown));

    // The key goes to the window, which holds the keyboard's focus while no control takes it.
    QProcess keyboard;
    keyboard.setProcessEnvironment(environment);
    keyboard.start(QStringLiteral("xdotool"),
        { QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
            QStringLiteral("--name"), QStringLiteral("^VexaBenchmark$"),
            QStringLiteral("windowfocus"), QStringLiteral("--sync"), QStringLiteral("key"), key });
    QVERIFY(keyboard.waitForFinished(30000));
    QCOMPARE(keyboard.exitCode(), 0);
    // The sandbox has no renderer installed: the run ends at once, offering another.
    const auto [afterCode, after] = ask({ afterRun });
    QVERIFY2(afterCode == 0, qPrintable(after));

    // Asked to end, the program leaves the accessibility bus as a closed window does, so that
    // the next row's reader meets only the next program.
    program.terminate();
    QVERIFY(program.waitForFinished(10000));
}

QTEST_GUILESS_MAIN(tst_accessibility)
#include "tst_accessibility.moc"
