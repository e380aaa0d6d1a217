// The benchmark's installation check on renderer installations made by the sandbox installer:
// the uninstall entry, the path in it and config.ini are read as the installer writes them.
#include "rendertestaccess.h"
#include "run/rendertest.h"

#include "testsupport.h"

#include <QLabel>
#include <QtTest>

// Each row runs the installer script as a separate process, points the benchmark at the registry
// folder it wrote, and then checks the installation in this process through RenderTestAccess.
class tst_sandboxcheck : public QObject
{
    Q_OBJECT

private slots:
    void checkAcceptsWhatTheInstallerWrote_data();
    void checkAcceptsWhatTheInstallerWrote();
};

void tst_sandboxcheck::checkAcceptsWhatTheInstallerWrote_data()
{
    // The options go to the installer script unchanged; the other columns say what the benchmark
    // must make of the result.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("passes");
    QTest::addColumn<QString>("installerVersion");
    QTest::addColumn<QString>("env");
    QTest::newRow("defaults") << QStringList() << true << "2.9.0.0000"
                              << "test";
    QTest::newRow("a later 2.9 build for China")
        << QStringList { "--version", "2.9.4.0101", "--env", "cn" } << true << "2.9.4.0101"
        << "cn";
    QTest::newRow("a 2.10 build") << QStringList { "--version", "2.10.0.0000" } << false
                                  << "2.10.0.0000"
                                  << "test";
}

void tst_sandboxcheck::checkAcceptsWhatTheInstallerWrote()
{
    VEXA_REQUIRE_OWN_PID_NAMESPACE();
    QFETCH(QStringList, options);
    QFETCH(bool, passes);
    QFETCH(QString, installerVersion);
    QFETCH(QString, env);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    // Blanks, a quote and letters beyond ASCII, which the registry file escapes and encodes.
    const QString install = temp.filePath(QStringLiteral("Programme \"Vexa\" 渲染/Vexa Render"));
    QProcess maker;
    // The arguments go as a list with no shell line in between, so the blanks and the quote in the
    // path arrive as they are.
    maker.start(QStringLiteral("bash"),
        QStringList { QStringLiteral(VEXA_SOURCE_DIR "/scripts/make-sandbox"), install,
            QStringLiteral("--build"), QFileInfo(QStringLiteral(VEXA_STANDIN_DIR)).absolutePath() }
            + options);
    QVERIFY(maker.waitForFinished(60000));
    QVERIFY2(maker.exitCode() == 0, maker.readAllStandardError().constData());
    // Set once the script has written the registry and before the RenderTest object is made.
    qputenv("VEXA_REGISTRY_DIR", QFile::encodeName(install + QStringLiteral("/registry")));

    RenderTest benchmark;
    RenderTest *window = &benchmark;
    QCOMPARE(window->checkRendererVersion(), passes);
    // The canonical path has links resolved and is empty for a path that does not exist, so it can
    // only be asked for after the installation.
    QCOMPARE(RenderTestAccess::installPath(window), QFileInfo(install).canonicalFilePath());
    // The version and the environment must be read even where the check refuses the installation.
    QCOMPARE(RenderTestAccess::runRecord(window).installerVersion, installerVersion);
    QCOMPARE(RenderTestAccess::env(window), env);
    if (!passes)
        QCOMPARE(RenderTestAccess::content(window),
            QStringLiteral("Upgrade Vexa Render to version 2.9.0 or above.\t⚠"));
}

// The window object lives in this process, so a GUI application is needed here.
QTEST_MAIN(tst_sandboxcheck)
#include "tst_sandboxcheck.moc"
