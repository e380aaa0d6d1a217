/*
 * Tests the version rules, the paths derived from a stored benchmark path, and the search for the
 * renderer's entry among listed subkeys. All input is plain strings, and the search gets its
 * display names through a callback, so no installed renderer is needed. The order of the subkeys
 * matters, because the search returns the first match; the test therefore checks the ordering
 * before it searches.
 */
#include "run/versioncheck.h"

#include <QtTest>

class tst_versioncheck : public QObject
{
    Q_OBJECT

private slots:
    void installerVersions_data();
    void installerVersions();
    void supportedBuild();
    void installPathFromBenchmarkPath_data();
    void installPathFromBenchmarkPath();
    void rendererEntry_data();
    void rendererEntry();
};

void tst_versioncheck::installerVersions_data()
{
    QTest::addColumn<QString>("installed");
    QTest::addColumn<QString>("required");
    QTest::addColumn<bool>("passes");

    const QString minimum = QStringLiteral("2.9.0.0000");
    QTest::newRow("the minimum itself") << "2.9.0.0000" << minimum << true;
    QTest::newRow("higher patch") << "2.9.1.0000" << minimum << true;
    QTest::newRow("higher build") << "2.9.0.0001" << minimum << true;
    // Missing components count as zero, so "2.9" equals 2.9.0.0000. The row with a longer
    // requirement shows the other side: "2.9" falls short of 2.9.0.0001.
    QTest::newRow("major.minor only") << "2.9" << minimum << true;
    QTest::newRow("extra component") << "2.9.0.0000.7" << minimum << true;
    // Components compare digit by digit from the left, the shorter one filled up with zeros on its
    // right: 12 against 0000 becomes 1200.
    QTest::newRow("short build lengthened to 1200") << "2.9.0.12" << minimum << true;
    QTest::newRow("older minor") << "2.8.9.9999" << minimum << false;
    // Passing is not simply "at least the minimum": a higher major is turned down.
    QTest::newRow("newer major") << "3.0.0.0000" << minimum << false;
    // The required 9 is filled up to 90, so 10 is lower. In the next row 09 loses to 90 in the
    // same way.
    QTest::newRow("minor 10 against 90") << "2.10.0.0000" << minimum << false;
    QTest::newRow("minor 09 against 90") << "2.09.0.0000" << minimum << false;
    QTest::newRow("empty") << "" << minimum << false;
    // The x becomes 0 and ties with the patch 0, so the build decides: 0001 is above 0000 here,
    // but below 0002 in the next row.
    QTest::newRow("letter counts as 0, next decides up") << "2.9.x.0001" << minimum << true;
    QTest::newRow("letter counts as 0, next decides down") << "2.9.x.0001"
                                                           << "2.9.0.0002" << false;
    QTest::newRow("letter in the minor") << "2.a.0.0000" << minimum << false;
    QTest::newRow("lower patch before higher build") << "2.9.0.9999"
                                                     << "2.9.1.0000" << false;
    QTest::newRow("required longer, extra not 0") << "2.9"
                                                  << "2.9.0.0001" << false;
    // 4294967296 is 2 to the power of 32, one more than 32 bits can hold. Both numbers have ten
    // digits, so no filling up is involved, and the row fails because 0 is below 1000000000.
    QTest::newRow("number past 32 bits counts as 0") << "2.9.4294967296.0000"
                                                     << "2.9.1000000000.0000" << false;
    QTest::newRow("empty component") << "2.9..0001" << minimum << true;
}

void tst_versioncheck::installerVersions()
{
    QFETCH(QString, installed);
    QFETCH(QString, required);
    QFETCH(bool, passes);
    QCOMPARE(versioncheck::installerVersionPasses(installed, required), passes);
}

void tst_versioncheck::supportedBuild()
{
    // These values pin the table of supported versions, so a change to its size or first pair has
    // to be made here too.
    QCOMPARE(versioncheck::supportedVersions().size(), 8);
    // The two halves of a pair can differ in their numbers: 2.2.1 goes with 2.2.0.0890.
    QCOMPARE(versioncheck::supportedVersions().first(),
        qMakePair(QStringLiteral("2.2.1"), QStringLiteral("2.2.0.0890")));
    QCOMPARE(versioncheck::supportedProductVersion(), QStringLiteral("2.9.0"));
    QCOMPARE(versioncheck::minimumInstallerVersion(), QStringLiteral("2.9.0.0000"));
    // The name keeps only major and minor, so 2.9.0 gives the ending 2.9.
    QCOMPARE(versioncheck::benchmarkPathValueName(versioncheck::supportedProductVersion()),
        QStringLiteral("BenchmarkPath_2.9"));
}

void tst_versioncheck::installPathFromBenchmarkPath_data()
{
    QTest::addColumn<QString>("benchmarkPath");
    QTest::addColumn<QString>("installPath");
    QTest::addColumn<QString>("configPath");

    // The config file is joined on with "/" even after a Windows path, and the backslashes before
    // it stay as they are.
    QTest::newRow("windows path") << "C:\\Program Files\\Vexa Render\\vexa_immerse.exe"
                                  << "C:\\Program Files\\Vexa Render"
                                  << "C:\\Program Files\\Vexa Render/config.ini";
    QTest::newRow("native path") << "/opt/vexa render/bin/vexa_immerse"
                                 << "/opt/vexa render/bin"
                                 << "/opt/vexa render/bin/config.ini";
    // The cut falls at the slash before "x"; the earlier backslash stays in the result.
    QTest::newRow("mixed, last separator wins") << "/opt/vexa\\bin/x"
                                                << "/opt/vexa\\bin"
                                                << "/opt/vexa\\bin/config.ini";
    // With nothing to cut, the whole text is taken as the install path.
    QTest::newRow("no separator") << "VexaRender"
                                  << "VexaRender"
                                  << "VexaRender/config.ini";
    QTest::newRow("trailing separator") << "/opt/vexa/"
                                        << "/opt/vexa"
                                        << "/opt/vexa/config.ini";
}

void tst_versioncheck::installPathFromBenchmarkPath()
{
    QFETCH(QString, benchmarkPath);
    QFETCH(QString, installPath);
    QFETCH(QString, configPath);
    QCOMPARE(versioncheck::installPathFrom(benchmarkPath), installPath);
    QCOMPARE(versioncheck::configPathFor(installPath), configPath);
}

void tst_versioncheck::rendererEntry_data()
{
    // Each line of a listing is a subkey, a slash and a value name. "subkeys" is the order
    // expected from it, and "entry" the subkey to be found, empty when there is none.
    QTest::addColumn<QStringList>("listing");
    QTest::addColumn<QStringList>("subkeys");
    QTest::addColumn<QString>("entry");

    // Display names of the subkeys below.
    QTest::newRow("none") << QStringList { "Other/DisplayName", "Other/DisplayVersion" }
                          << QStringList { "Other" } << "";
    // Their display names are "vexa render" and "VEXA RENDER 2.9", and the comparison is
    // case-sensitive.
    QTest::newRow("other letter case is not the renderer")
        << QStringList { "a/DisplayName", "b/DisplayName" } << QStringList { "a", "b" } << "";
    // All three display names match, so the order alone decides. "V" sorts before "{", and the
    // subkey listed twice appears once in the result.
    QTest::newRow("first in name order")
        << QStringList { "{Z}/DisplayName", "Vexa Render/DisplayName",
               "Vexa Render/BenchmarkPath_2.9", "{A}/DisplayName" }
        << QStringList { "Vexa Render", "{A}", "{Z}" } << "Vexa Render";
    // A space sorts before "/", so "Vexa Render 2" is listed before "Vexa Render".
    QTest::newRow("listing order, not subkey order")
        << QStringList { "Vexa Render/DisplayName", "Vexa Render 2/DisplayName" }
        << QStringList { "Vexa Render 2", "Vexa Render" } << "Vexa Render 2";
    // "Loose" has no slash and so names no subkey. Of a nested path only the part before the first
    // slash counts.
    QTest::newRow("values of the key itself and nested keys")
        << QStringList { "Loose", "Vexa Render/Nested/x", "Vexa Render/DisplayName" }
        << QStringList { "Vexa Render" } << "Vexa Render";
}

void tst_versioncheck::rendererEntry()
{
    QFETCH(QStringList, listing);
    QFETCH(QStringList, subkeys);
    QFETCH(QString, entry);

    // Display names by subkey. "The Vexa Render" counts as a match, so the name may stand anywhere
    // in the text.
    const QHash<QString, QString> displayNames = {
        { QStringLiteral("Other"), QStringLiteral("Some Tool") },
        { QStringLiteral("a"), QStringLiteral("vexa render") },
        { QStringLiteral("b"), QStringLiteral("VEXA RENDER 2.9") },
        { QStringLiteral("{A}"), QStringLiteral("Vexa Render 2.9 (second)") },
        { QStringLiteral("{Z}"), QStringLiteral("Vexa Render") },
        { QStringLiteral("Vexa Render"), QStringLiteral("The Vexa Render") },
        { QStringLiteral("Vexa Render 2"), QStringLiteral("Vexa Render 2") },
    };
    // Records each subkey the search asks about, which shows where it stopped.
    QStringList visited;
    const QStringList ordered = versioncheck::subkeysInListingOrder(listing);
    QCOMPARE(ordered, subkeys);
    const QString found = versioncheck::findRendererEntry(ordered, [&](const QString &subkey) {
        visited << subkey;
        return displayNames.value(subkey);
    });
    QCOMPARE(found, entry);
    // The search stops at the entry.
    if (!entry.isEmpty())
        QCOMPARE(visited.last(), entry);
}

// No application object is created; these tests need neither an event loop nor a window.
QTEST_APPLESS_MAIN(tst_versioncheck)
#include "tst_versioncheck.moc"
