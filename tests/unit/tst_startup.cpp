#include "app/startup.h"
#include "platform/xresources.h"

#include <QtTest>

// The start's rules that need no window: interface scale, program folder, the headless mode
// before the flag library runs, and a quit asked for before the main loop.
class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void scaleFactor_data();
    void scaleFactor();
    void xftDpi_data();
    void xftDpi();
    void programFolder_data();
    void programFolder();
    void silenceRequested_data();
    void silenceRequested();
    // Last: a quit request stays with the application and would end later tests' waits.
    void quitRequested();
};

void TestStartup::scaleFactor_data()
{
    QTest::addColumn<int>("horizontal");
    QTest::addColumn<int>("vertical");
    QTest::addColumn<QString>("text");

    QTest::newRow("96 dpi") << 96 << 96 << "1";
    QTest::newRow("120 dpi") << 120 << 120 << "1.25";
    QTest::newRow("144 dpi") << 144 << 144 << "1.5";
    QTest::newRow("192 dpi") << 192 << 192 << "2";
    QTest::newRow("mean cut to a whole number") << 120 << 121 << "1.25";
    QTest::newRow("six significant digits") << 100 << 100 << "1.04167";
    QTest::newRow("odd sum below 96") << 95 << 96 << "0.989583";
}

void TestStartup::scaleFactor()
{
    QFETCH(int, horizontal);
    QFETCH(int, vertical);
    QFETCH(QString, text);
    QCOMPARE(startup::scaleFactorText(horizontal, vertical), text);
}

void TestStartup::xftDpi_data()
{
    QTest::addColumn<QByteArray>("resources");
    QTest::addColumn<int>("dpi");

    QTest::newRow("desktop database")
        << QByteArray("Xcursor.size:\t24\nXft.antialias:\t1\nXft.dpi:\t144\n") << 144;
    QTest::newRow("fraction") << QByteArray("Xft.dpi: 120.4\n") << 120;
    QTest::newRow("later line wins") << QByteArray("Xft.dpi:\t96\nXft.dpi:\t192\n") << 192;
    QTest::newRow("none") << QByteArray("Xcursor.theme:\tAdwaita\n") << 0;
    QTest::newRow("empty") << QByteArray() << 0;
    QTest::newRow("other resource ending in dpi") << QByteArray("Foo.Xft.dpi:\t200\n") << 0;
    QTest::newRow("not a number") << QByteArray("Xft.dpi:\thigh\n") << 0;
    QTest::newRow("zero") << QByteArray("Xft.dpi:\t0\n") << 0;
    QTest::newRow("negative") << QByteArray("Xft.dpi:\t-96\n") << 0;
    QTest::newRow("absurd") << QByteArray("Xft.dpi:\t1e30\n") << 0;
}

void TestStartup::xftDpi()
{
    QFETCH(QByteArray, resources);
    QFETCH(int, dpi);
    QCOMPARE(xresources::xftDpi(resources), dpi);
}

void TestStartup::programFolder_data()
{
    QTest::addColumn<QString>("argv0");
    QTest::addColumn<QString>("folder");

    QTest::newRow("absolute") << "/opt/vexa/VexaBenchmark"
                              << "/opt/vexa";
    QTest::newRow("relative") << "./VexaBenchmark"
                              << ".";
    QTest::newRow("backslashes") << "C:\\Program Files\\Vexa\\VexaBenchmark.exe"
                                 << "C:/Program Files/Vexa";
    QTest::newRow("mixed") << "C:\\Vexa/bin\\VexaBenchmark.exe"
                           << "C:/Vexa/bin";
    QTest::newRow("bare name is kept whole") << "VexaBenchmark"
                                             << "VexaBenchmark";
    QTest::newRow("in the root") << "/VexaBenchmark"
                                 << "";
}

void TestStartup::programFolder()
{
    QFETCH(QString, argv0);
    QFETCH(QString, folder);
    QCOMPARE(startup::programFolder(argv0), folder);
}

void TestStartup::silenceRequested_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("silence");

    QTest::newRow("no flags") << QStringList { "prog" } << false;
    QTest::newRow("double dash") << QStringList { "prog", "--silence" } << true;
    QTest::newRow("single dash") << QStringList { "prog", "-silence" } << true;
    QTest::newRow("explicit true") << QStringList { "prog", "--silence=true" } << true;
    QTest::newRow("explicit yes") << QStringList { "prog", "--silence=Yes" } << true;
    QTest::newRow("explicit false") << QStringList { "prog", "--silence=0" } << false;
    QTest::newRow("negated") << QStringList { "prog", "--nosilence" } << false;
    QTest::newRow("last one wins") << QStringList { "prog", "--silence", "--nosilence" } << false;
    QTest::newRow("after other flags")
        << QStringList { "prog", "--outputPath=/x", "--silence" } << true;
    QTest::newRow("as the output path's value")
        << QStringList { "prog", "--outputPath", "--silence" } << false;
    QTest::newRow("after the end of flags") << QStringList { "prog", "--", "--silence" } << false;
    QTest::newRow("program name itself") << QStringList { "--silence" } << false;
    QTest::newRow("longer name") << QStringList { "prog", "--silencer" } << false;
}

void TestStartup::silenceRequested()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, silence);
    QCOMPARE(startup::silenceRequested(arguments), silence);
}

void TestStartup::quitRequested()
{
    QVERIFY(!startup::quitRequested());
    // What a headless run does at its end, before the main loop ever ran.
    QCoreApplication::quit();
    QVERIFY(startup::quitRequested());
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
