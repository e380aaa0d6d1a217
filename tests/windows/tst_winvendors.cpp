// NVIDIA's and AMD's driver libraries, loaded by their file names: absent, as on a machine
// without those cards (and under Wine), and present as the stand-ins that answer like them.
#include "platform/ags.h"
#include "platform/nvapi.h"
#include "probe/displaysystemrelatedinfo.h"

#include <QDir>
#include <QtTest>

#include <windows.h>

namespace {

// The stand-in's folder (nvidia/, amd/) searched for libraries before the system's own folders.
bool useStandIn(const QString &folder)
{
    const QString path
        = QDir::toNativeSeparators(QStringLiteral(VEXA_WINDOWS_STANDINS_DIR "/") + folder);
    return ::SetDllDirectoryW(reinterpret_cast<const wchar_t *>(path.utf16())) != 0;
}

} // namespace

class tst_winvendors : public QObject
{
    Q_OBJECT

private slots:
    void absentLibrariesFailSoftly();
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
}

// The stand-ins' one card of each maker, through the probe's own steps.
void tst_winvendors::nvapiAnswers()
{
    QVERIFY(useStandIn(QStringLiteral("nvidia")));
    QList<GPUInfo> cards;
    displaysystemrelatedinfo::instance()->getGPUInfoFromNvapi(cards);
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.first().name, QStringLiteral("NVIDIA GeForce RTX 3080"));
    QCOMPARE(cards.first().driverVersion, QStringLiteral("531.41"));
    QCOMPARE(cards.first().vram, 10);
}

void tst_winvendors::agsAnswers()
{
    QVERIFY(useStandIn(QStringLiteral("amd")));
    QList<GPUInfo> cards;
    displaysystemrelatedinfo::instance()->getGPUInfoFromAgs(cards);
    QCOMPARE(cards.size(), 1);
    QCOMPARE(cards.first().name, QStringLiteral("AMD Radeon RX 6800 XT"));
    QCOMPARE(cards.first().vram, 16);
    QCOMPARE(cards.first().driverVersion,
        QStringLiteral("23.10.23.03-230720a-394204C-AMD-Software-Adrenalin-Edition"));
}

QTEST_GUILESS_MAIN(tst_winvendors)
#include "tst_winvendors.moc"
