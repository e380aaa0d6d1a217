/*
 * Drives the window's check of the installed renderer against installations made up for the test.
 * A row names a registry fixture, a config.ini fixture and where the registered path points;
 * makeSandbox lays these out in the temporary folder that init has created. The check then runs in
 * a real, visible window, and the test compares its verdict, the texts and buttons shown, the log
 * and the values stored for later stages. init fills those values with leftovers first, so a row
 * can tell a value that was written from one that was left alone.
 */
#include "run/rendertest.h"

#include "logcapture.h"
#include "rendertestaccess.h"
#include "testsupport.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QtTest>

namespace {

const QString fixtures = QStringLiteral(VEXA_FIXTURES_DIR "/installcheck/");

// Where BenchmarkPath_2.9 points in a fixture.
enum class Target { File, Missing, BareFolderName };

} // namespace

// Lets Target travel through addColumn and QFETCH. The macro has to stand at global scope, which
// is why the unnamed namespace is closed above it.
Q_DECLARE_METATYPE(Target)

class tst_installcheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void checksTheInstallation_data();
    void checksTheInstallation();
    void chineseMessagesJoinTheirPieces_data();
    void chineseMessagesJoinTheirPieces();

private:
    // Lays out a registry store and an installation in a fresh folder; returns the folder that
    // BenchmarkPath_2.9 names the file of.
    bool makeSandbox(const QString &regFixture, Target target, const QString &configFixture);

    QScopedPointer<QTemporaryDir> sandbox;
    // Set by makeSandbox, so it is valid in a test body just after that call; rows that expect the
    // folder write "@" in its place.
    QString installDir;
    QString previousDir;
    // Owned by the test: made in init and deleted in cleanup, so that no label, button state or
    // stored value passes from one row to the next.
    RenderTest *window = nullptr;
};

void tst_installcheck::initTestCase()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    // Taken once, before a row can move into its sandbox, so cleanup has a folder to return to
    // that outlives the sandboxes.
    previousDir = QDir::currentPath();
}

void tst_installcheck::init()
{
    sandbox.reset(new QTemporaryDir);
    QVERIFY(sandbox->isValid());
    qputenv("VEXA_REGISTRY_DIR", (sandbox->path() + QStringLiteral("/registry")).toUtf8());
    window = new RenderTest;
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    // Leftovers of an earlier run, which a failure before config.ini must not pass on.
    RenderTestAccess::installPath(window) = QStringLiteral("earlier path");
    RenderTestAccess::runRecord(window).installerVersion = QStringLiteral("2.9.0.0000");
    RenderTestAccess::env(window) = QStringLiteral("earlier env");
    // As the run procedure leaves them before its first stage.
    RenderTestAccess::widget<QPushButton>(window, "startBtn")->hide();
    RenderTestAccess::widget<QProgressBar>(window, "progressBar")->show();
}

void tst_installcheck::cleanup()
{
    delete window;
    window = nullptr;
    // A row with a bare folder name has made the sandbox the current folder; it has to be left
    // before the next init deletes it.
    QDir::setCurrent(previousDir);
}

// Gives false when a file cannot be written or the registry fixture comes back empty, and the
// caller's QVERIFY ends the row there. The installation is written whatever the target, so the
// target changes just the path that the registry gives.
bool tst_installcheck::makeSandbox(
    const QString &regFixture, Target target, const QString &configFixture)
{
    const QString root = sandbox->path();
    installDir = root + QStringLiteral("/Vexa Render");
    QString benchmarkPath = installDir + QStringLiteral("/vexa_immerse");
    if (target == Target::Missing) {
        // Nothing is created under this folder, so the registered path leads nowhere although an
        // installation lies beside it.
        benchmarkPath = root + QStringLiteral("/Removed/vexa_immerse");
    } else if (target == Target::BareFolderName) {
        // A bare name is looked up from the current folder, the program's own.
        QDir::setCurrent(root);
        benchmarkPath = QStringLiteral("Vexa Render");
    }
    if (!testsupport::writeFile(installDir + QStringLiteral("/vexa_immerse"), "renderer"))
        return false;
    // An empty fixture name means an installation without config.ini.
    if (!configFixture.isEmpty()
        && !testsupport::writeFile(installDir + QStringLiteral("/config.ini"),
            testsupport::readFile(fixtures + configFixture)))
        return false;
    QByteArray reg = testsupport::readFile(fixtures + regFixture);
    if (reg.isEmpty())
        return false;
    // The sandbox has a new path in each row, so the fixture carries a placeholder that is filled
    // in here.
    reg.replace("@BENCHMARK_PATH@", benchmarkPath.toUtf8());
    return testsupport::writeFile(root + QStringLiteral("/registry/HKEY_CURRENT_USER.reg"), reg);
}

void tst_installcheck::checksTheInstallation_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<Target>("target");
    QTest::addColumn<QString>("config");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("installPath"); // "@" stands for the installation folder
    QTest::addColumn<QString>("installerVersion");
    QTest::addColumn<QString>("env");

    const QString notInstalled
        = QStringLiteral("Vexa Render is not installed yet. Please install it first.\t⚠");
    const QString unsupported = QStringLiteral("Only Vexa Render version 2.9.0 is supported\t⚠");
    const QString tooLow = QStringLiteral("Upgrade Vexa Render to version 2.9.0 or above.\t⚠");
    const QString earlier = QStringLiteral("earlier path");

    // The last three columns show how far the check came. Stopping before config.ini leaves the
    // path and env as init set them but empties the installer version; once the folder is known,
    // the three are all written.
    QTest::newRow("not installed")
        << "notinstalled.reg" << Target::File << "config-2.9.ini" << false << notInstalled
        << "There is no Vexa Render in this computer, please install first" << earlier << ""
        << "earlier env";
    QTest::newRow("display name in other letter case")
        << "lettercase.reg" << Target::File << "config-2.9.ini" << false << notInstalled
        << "There is no Vexa Render in this computer, please install first" << earlier << ""
        << "earlier env";
    // The result is the same as for an entry without a path: the check does not go on to the
    // second entry.
    QTest::newRow("first of two entries lacks the path")
        << "twoentries.reg" << Target::File << "config-2.9.ini" << false << unsupported
        << "The version is undesired, current version: 2.8.0.0000 Please install 2.9.0.0000 of "
           "Vexa Render"
        << earlier << ""
        << "earlier env";
    QTest::newRow("no BenchmarkPath_2.9")
        << "nopath.reg" << Target::File << "config-2.9.ini" << false << unsupported
        << "The version is undesired, current version: 2.8.3.0412 Please install 2.9.0.0000 of "
           "Vexa Render"
        << earlier << ""
        << "earlier env";
    // The log names 2.9.0.0000 both as current and as wanted: the missing file fails the check,
    // not the registered version.
    QTest::newRow("BenchmarkPath_2.9 names nothing")
        << "installed.reg" << Target::Missing << "config-2.9.ini" << false << unsupported
        << "The version is undesired, current version: 2.9.0.0000 Please install 2.9.0.0000 of "
           "Vexa Render"
        << earlier << ""
        << "earlier env";
    // Without config.ini the version is empty, which counts as too low, and the log shows nothing
    // between the colon and the next sentence. The path is stored all the same, while env is
    // emptied.
    QTest::newRow("no config.ini")
        << "installed.reg" << Target::File << "" << false << tooLow
        << "The version is too low, current version:  Please upgrade to newest version"
        << "@"
        << ""
        << "";
    // A version that fails is stored nevertheless, together with the path and env read beside it.
    QTest::newRow("too low")
        << "installed.reg" << Target::File << "config-2.8.ini" << false << tooLow
        << "The version is too low, current version: 2.8.9.9999 Please upgrade to newest version"
        << "@"
        << "2.8.9.9999"
        << "cn";
    QTest::newRow("passes") << "installed.reg" << Target::File << "config-2.9.ini" << true
                            << "Vexa Render Version Check..."
                            << "Version Passed:\t Vexa Render 2.9.0.0000"
                            << "@"
                            << "2.9.0.0000"
                            << "test";
    // There is no file name to cut off here, so the text itself is taken as the folder. The stored
    // path stays relative, and config.ini is found because makeSandbox has changed the current
    // folder.
    QTest::newRow("path without a separator is the folder")
        << "installed.reg" << Target::BareFolderName << "config-2.9.ini" << true
        << "Vexa Render Version Check..."
        << "configPath: Vexa Render/config.ini"
        << "Vexa Render"
        << "2.9.0.0000"
        << "test";
}

void tst_installcheck::checksTheInstallation()
{
    QFETCH(QString, reg);
    QFETCH(Target, target);
    QFETCH(QString, config);
    QFETCH(bool, passes);
    QFETCH(QString, content);
    QFETCH(QString, logLine);
    QFETCH(QString, installPath);
    QFETCH(QString, installerVersion);
    QFETCH(QString, env);
    QVERIFY(makeSandbox(reg, target, config));
    // Resolved here and not in the data function, which runs before the sandbox exists.
    if (installPath == QLatin1String("@"))
        installPath = installDir;

    LogCapture log;
    // The log as the window shows it while the stage pauses: the window answers meanwhile.
    QList<int> loggedDuringPause;
    // The timer can fire only while events are processed, so an entry in the list proves that the
    // window stayed responsive during the check.
    QTimer watch;
    watch.setInterval(50);
    QObject::connect(&watch, &QTimer::timeout, [&] { loggedDuringPause << log.lines().size(); });
    watch.start();
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(window->checkRendererVersion(), passes);
    const qint64 took = clock.elapsed();
    watch.stop();
    // The lower limit proves the pause; the upper one leaves room for a slow machine but catches a
    // check that hangs or waits several times over.
    QVERIFY2(took >= 500 && took < 2000, qPrintable(QString::number(took)));
    QVERIFY2(!loggedDuringPause.isEmpty(), "the window answered nothing during the pause");
    // The log only grows, so a count of 1 at the first and the last tick means 1 at the ticks
    // between: the banner is out and the registry's results are not.
    QVERIFY2(loggedDuringPause.first() == 1 && loggedDuringPause.last() == 1,
        "the stage pauses before it reads the registry");

    QVERIFY2(log.contains(logLine), qPrintable(log.lines().join(QLatin1Char('\n'))));
    // The banner's last line feed ends the log line, so a log sink sees the text without it.
    const QString banner = QStringLiteral("\n") + QString(30, QLatin1Char('-'))
        + QStringLiteral("Checking if Vexa Render is installed...") + QString(37, QLatin1Char('-'));
    // value(0) gives an empty text for an empty log, so the comparison fails instead of reading
    // past the end.
    QCOMPARE(log.lines().value(0), banner);
    QCOMPARE(RenderTestAccess::installPath(window), installPath);
    QCOMPARE(RenderTestAccess::runRecord(window).installerVersion, installerVersion);
    QCOMPARE(RenderTestAccess::env(window), env);

    const auto *title = RenderTestAccess::widget<QLabel>(window, "Title");
    const auto *start = RenderTestAccess::widget<QPushButton>(window, "startBtn");
    const auto *busy = RenderTestAccess::widget<QProgressBar>(window, "progressBar");
    QCOMPARE(title->text(), passes ? QStringLiteral("Testing") : QStringLiteral("Test failed"));
    QCOMPARE(RenderTestAccess::widget<QLabel>(window, "Content")->text(), content);
    // init hid the button and showed the bar. A failure has to swap the two so the user can try
    // again; a pass leaves them for the next stage.
    QCOMPARE(start->isVisible(), !passes);
    QCOMPARE(busy->isVisible(), passes);
    if (!passes)
        QCOMPARE(start->text(), QStringLiteral("Test Again"));
}

void tst_installcheck::chineseMessagesJoinTheirPieces_data()
{
    QTest::addColumn<QString>("reg");
    QTest::addColumn<QString>("config");
    QTest::addColumn<QString>("content");

    // The first two rows need no config.ini, because the check ends at the registry entry before
    // it would read one.
    QTest::newRow("not installed") << "notinstalled.reg"
                                   << ""
                                   << "暂未安装Vexa渲染器，请先安装\t⚠";
    QTest::newRow("unsupported build") << "nopath.reg"
                                       << ""
                                       << "仅支持2.9.0版本的Vexa渲染器\t⚠";
    QTest::newRow("too low") << "installed.reg"
                             << "config-2.8.ini"
                             << "升级Vexa渲染器至2.9.0或以上版本\t⚠";
}

void tst_installcheck::chineseMessagesJoinTheirPieces()
{
    QFETCH(QString, reg);
    QFETCH(QString, config);
    QFETCH(QString, content);
    QVERIFY(makeSandbox(reg, Target::File, config));

    QTranslator chinese;
    QVERIFY(chinese.load(QStringLiteral(":/ch_tr.qm")));
    QVERIFY(QCoreApplication::installTranslator(&chinese));
    // The window was built before the translator was installed, so the Chinese texts compared
    // below are those that the check itself sets. The verdict is kept until the translator is
    // removed, because a failing QVERIFY returns at once and would skip the removal.
    const bool passed = window->checkRendererVersion();
    QCoreApplication::removeTranslator(&chinese);

    QVERIFY(!passed);
    QCOMPARE(RenderTestAccess::widget<QLabel>(window, "Title")->text(), QStringLiteral("测试失败"));
    QCOMPARE(RenderTestAccess::widget<QLabel>(window, "Content")->text(), content);
    QCOMPARE(RenderTestAccess::widget<QPushButton>(window, "startBtn")->text(),
        QStringLiteral("重新测试"));
}

QTEST_MAIN(tst_installcheck)
#include "tst_installcheck.moc"
