// NVIDIA's and AMD's driver libraries, loaded by their file names: absent, as on a machine
// without those cards (and under Wine), and present as the stand-ins that answer like them.
#include "platform/ags.h"
#include "platform/nvapi.h"
#include "probe/displaysystemrelatedinfo.h"

#include <QDir>
#include <QtTest>

#include <windows.h>

class tst_winvendors : public QObject
{
    Q_OBJECT

private slots:
    void absentLibrariesFailSoftly();
    void nvapiAnswers_data();
    void nvapiAnswers();
    void agsAnswers();
};

// Runs first: the stand-ins are not yet on the search path.
void tst_winvendors::absentLibrariesFailSoftly()
{
    QCOMPARE(
        platform::nvapi::initialize(), platform::nvapi::Status(platform::nvapi::libraryNotFound));
    platform::nvapi::ShortString text = { 'x' };
    QVERIFY(platform::nvapi::getErrorMessage(platform::nvapi::libraryNotFound, text)
        != platform::nvapi::ok);
    QCOMPARE(text[0], '\0');
    platform::ags::Context *context = nullptr;
    platform::ags::GPUInfo info;
    QCOMPARE(platform::ags::initialize(
                 platform::ags::version601, platform::ags::Configuration(), context, info),
        platform::ags::Result::missingLibrary);
    QVERIFY(!context);
    QList<GPUInfo> cards;
    displaysystemrelatedinfo::instance()->getGPUInfoFromNvapi(cards);
    displaysystemrelatedinfo::instance()->getGPUInfoFromAgs(cards);
    QVERIFY(cards.isEmpty());
    QVERIFY(::SetDllDirectoryW(reinterpret_cast<const wchar_t *>(
        QDir::toNativeSeparators(QStringLiteral(VEXA_WINDOWS_STANDINS_DIR)).utf16())));
}

void tst_winvendors::nvapiAnswers_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::addColumn<QByteArray>("memoryKb");
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("vram");
    QTest::newRow("531.41, 10 GB")
        << QByteArray("53141") << QByteArray("10485760") << "531.41" << 10;
    QTest::newRow("531.05, a KB past 8 GB")
        << QByteArray("53105") << QByteArray("8388609") << "531.05" << 9;
}

void tst_winvendors::nvapiAnswers()
{
    QFETCH(QByteArray, driver);
    QFETCH(QByteArray, memoryKb);
    QFETCH(QString, version);
    QFETCH(int, vram);
    qputenv("FAKE_NVAPI_DRIVER", driver);
    qputenv("FAKE_NVAPI_MEMORY_KB", memoryKb);
    QList<GPUInfo> cards;
    displaysystemrelatedinfo::instance()->getGPUInfoFromNvapi(cards);
    qunsetenv("FAKE_NVAPI_DRIVER");
    qunsetenv("FAKE_NVAPI_MEMORY_KB");
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.first().name, QStringLiteral("NVIDIA GeForce RTX 3080"));
    QCOMPARE(cards.first().driverVersion, version);
    QCOMPARE(cards.first().vram, vram);
}

void tst_winvendors::agsAnswers()
{
    QList<GPUInfo> cards;
    displaysystemrelatedinfo::instance()->getGPUInfoFromAgs(cards);
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.first().name, QStringLiteral("AMD Radeon RX 6800 XT"));
    QCOMPARE(cards.first().vram, 16); // 17163091968 bytes, rounded up
    QCOMPARE(cards.first().driverVersion,
        QStringLiteral("23.10.23.03-230720a-394203C-AMD-Software-Adrenalin-Edition"));
}

QTEST_GUILESS_MAIN(tst_winvendors)
#include "tst_winvendors.moc"
