/*
 * Checks how one graphics card is chosen from a list, how a second source's record of a card is
 * merged into the list, and how names, driver versions and sizes are turned into what users and
 * logs see. The records are built in memory, with no device asked: card() makes a record, and the
 * other helpers set one more property on a copy, so that a row can nest them. Each data slot fills
 * the rows for the slot of the same name, which calls one gpuchoice function, or a pair that must
 * agree, and compares the result.
 */
#include "probe/gpuchoice.h"

#include <QtTest>

// Lets a record travel through the QVariant behind addColumn and QFETCH; QList<GPUInfo> is then
// known too. It must stand at global scope and before the first use as a column type.
Q_DECLARE_METATYPE(GPUInfo)

namespace {

// A size of 0 stands for unknown in the rows below. Flags and address keep GPUInfo's defaults, so
// a card made here counts as one of its own, not as the processor's.
GPUInfo card(const QString &name, int vram, const QString &driverVersion = QString(),
    const QString &driverBrand = QString())
{
    GPUInfo gpu;
    gpu.name = name;
    gpu.vram = vram;
    gpu.driverVersion = driverVersion;
    gpu.driverBrand = driverBrand;
    return gpu;
}

// Takes the record by value: the constant handed in stays as it was, so uhd and boot(uhd) can
// stand in one row.
GPUInfo integrated(GPUInfo gpu)
{
    gpu.integrated = true;
    return gpu;
}

GPUInfo boot(GPUInfo gpu)
{
    gpu.bootDisplay = true;
    return gpu;
}

GPUInfo displayOnly(GPUInfo gpu)
{
    gpu.displayOnly = true;
    return gpu;
}

GPUInfo rendering(GPUInfo gpu)
{
    gpu.renders = true;
    return gpu;
}

GPUInfo at(GPUInfo gpu, const QString &address)
{
    gpu.pciAddress = address;
    return gpu;
}

} // namespace

class tst_gpuchoice : public QObject
{
    Q_OBJECT

private slots:
    void choosesTheCard_data();
    void choosesTheCard();
    void reportListsEveryCard();
    void mergesOneCardOfTwoSources_data();
    void mergesOneCardOfTwoSources();
    void brandFromName_data();
    void brandFromName();
    void listedNames_data();
    void listedNames();
    void nvidiaDriverVersionText_data();
    void nvidiaDriverVersionText();
    void gigabytes_data();
    void gigabytes();
};

void tst_gpuchoice::choosesTheCard_data()
{
    QTest::addColumn<QList<GPUInfo>>("cards");
    QTest::addColumn<GPUInfo>("expected");

    const GPUInfo intel = card(QStringLiteral("Intel(R) UHD Graphics 630"), 2,
        QStringLiteral("31.0.101.2111"), QStringLiteral("Intel Corporation"));
    const GPUInfo nvidia
        = card(QStringLiteral("NVIDIA GeForce RTX 3070"), 8, QStringLiteral("531.41"));
    const GPUInfo amd = card(QStringLiteral("AMD Radeon RX 6600"), 8, QStringLiteral("23.5.1"));
    const GPUInfo remote = card(QStringLiteral("Microsoft Remote Display Adapter"), 16,
        QStringLiteral("10.0.22621.1"), QStringLiteral("Microsoft"));
    const GPUInfo basic = card(QStringLiteral("Microsoft Basic Render Driver"), 0,
        QStringLiteral("10.0.1"), QStringLiteral("Microsoft"));
    const GPUInfo headless
        = card(QStringLiteral("Virtual GPU"), 0, QStringLiteral("1.2"), QStringLiteral("Vendor"));

    QTest::newRow("integrated listed before discrete")
        << QList<GPUInfo> { intel, nvidia } << nvidia;
    QTest::newRow("two equal cards keep the first") << QList<GPUInfo> { nvidia, amd } << nvidia;
    QTest::newRow("a card of 0 GB loses to one with a size")
        << QList<GPUInfo> { basic, nvidia } << nvidia;
    QTest::newRow("no card with a size: the first listed")
        << QList<GPUInfo> { headless, basic } << headless;
    // The remote adapter is not chosen itself: its 16 GB go to the last card of 0 GB. basic and
    // headless both have 0, so headless gets them and keeps its own driver version and brand.
    QTest::newRow("remote adapter takes the last 0 GB card") << QList<GPUInfo> { basic, remote,
        intel, headless } << card(headless.name, 16, headless.driverVersion, headless.driverBrand);
    // intel has 2 GB and cannot take the size over, so the result is a record with 16 GB and an
    // empty name.
    QTest::newRow("remote adapter without a 0 GB card")
        << QList<GPUInfo> { intel, remote } << card(QString(), 16);
    QTest::newRow("remote in any letter case")
        << QList<GPUInfo> { card(QStringLiteral("REMOTE adapter"), 4), basic }
        << card(basic.name, 4, basic.driverVersion, basic.driverBrand);
    QTest::newRow("empty list") << QList<GPUInfo>() << GPUInfo();

    // Hybrid machines: a card of the processor reports a share of the system's memory.
    const GPUInfo radeon680m = integrated(card(QStringLiteral("AMD Radeon 680M"), 1, "6.1.0"));
    const GPUInfo nouveau
        = card(QStringLiteral("NVIDIA GeForce RTX 3070 Ti Laptop GPU"), 0, "6.1.0");
    const GPUInfo uhd = integrated(card(QStringLiteral("Intel UHD Graphics 770"), 0, "6.1.0"));
    const GPUInfo arc = card(QStringLiteral("Intel Arc A770"), 0, "6.1.0");
    QTest::newRow("a carve-out never beats a card of its own of unknown size")
        << QList<GPUInfo> { radeon680m, nouveau } << nouveau;
    // 2 GB of its own against a share of 4 GB: the kind of card is weighed before the size.
    const GPUInfo rx6400 = card(QStringLiteral("AMD Radeon RX 6400"), 2);
    QTest::newRow("nor one of a known size smaller than the carve-out")
        << QList<GPUInfo> { integrated(card(QStringLiteral("AMD Radeon 780M"), 4)), rx6400 }
        << rx6400;
    QTest::newRow("an integrated card alone keeps its size")
        << QList<GPUInfo> { radeon680m } << radeon680m;
    // Being integrated outweighs being the boot display, which decides between cards of the same
    // kind and of unknown size.
    QTest::newRow("unknown sizes: the card of its own, not the boot display's integrated one")
        << QList<GPUInfo> { boot(uhd), arc } << arc;
    QTest::newRow("unknown sizes: the boot display among cards of their own")
        << QList<GPUInfo> { arc, boot(nouveau) } << nouveau;
    QTest::newRow("unknown sizes, integrated cards only: the boot display") << QList<GPUInfo> {
        integrated(card(QStringLiteral("Intel Iris Xe Graphics"), 0)), boot(uhd)
    } << uhd;
    QTest::newRow("two boot displays: the first")
        << QList<GPUInfo> { headless, boot(arc), boot(nouveau) } << arc;
    QTest::newRow("a known size still beats the boot display")
        << QList<GPUInfo> { boot(arc), nvidia } << nvidia;

    // Devices that only drive screens: a board's display controller, a server's BMC.
    const GPUInfo rockchipDisplay
        = displayOnly(integrated(card(QStringLiteral("Rockchip DISPLAY SUBSYSTEM"), 0)));
    const GPUInfo mali = rendering(integrated(card(QStringLiteral("Rockchip RK3588 MALI"), 0)));
    QTest::newRow("a display controller listed first is no graphics card")
        << QList<GPUInfo> { rockchipDisplay, mali } << mali;
    QTest::newRow("nor the boot display when it only drives screens")
        << QList<GPUInfo> { displayOnly(boot(arc)), rendering(nouveau) } << nouveau;
    // 1 GB against an unknown size, and still the device that renders is chosen: display-only
    // devices drop out before sizes are compared.
    QTest::newRow("nor when it tells a size") << QList<GPUInfo> {
        displayOnly(card(QStringLiteral("ASPEED Graphics Family"), 1)), rendering(arc)
    } << arc;
    const GPUInfo aspeed = displayOnly(card(QStringLiteral("ASPEED Graphics Family"), 0));
    QTest::newRow("a display-only device alone is the machine's")
        << QList<GPUInfo> { aspeed } << aspeed;
    // arc has no renders mark here, so nothing shows that another device could do the work; the
    // display-only one stays in and its 1 GB beats 0.
    QTest::newRow("without a device known to render, the display-only one still counts")
        << QList<GPUInfo> { displayOnly(card(QStringLiteral("ASPEED Graphics Family"), 1)), arc }
        << card(QStringLiteral("ASPEED Graphics Family"), 1);
    // The display-only test comes before the one for integrated cards; in the other order arc
    // would win.
    QTest::newRow("an integrated card that renders beats a display-only card of its own")
        << QList<GPUInfo> { displayOnly(arc), rendering(uhd) } << uhd;
}

void tst_gpuchoice::choosesTheCard()
{
    QFETCH(QList<GPUInfo>, cards);
    QFETCH(GPUInfo, expected);
    const GPUInfo chosen = gpuchoice::chooseCard(cards);
    // The flags are not compared, so an expected record may lack the boot, integrated or rendering
    // mark its listed twin carries.
    QCOMPARE(chosen.name, expected.name);
    QCOMPARE(chosen.vram, expected.vram);
    QCOMPARE(chosen.driverVersion, expected.driverVersion);
    QCOMPARE(chosen.driverBrand, expected.driverBrand);
}

void tst_gpuchoice::mergesOneCardOfTwoSources_data()
{
    QTest::addColumn<QList<GPUInfo>>("listed");
    QTest::addColumn<GPUInfo>("card");
    QTest::addColumn<bool>("known"); // already listed
    // An empty field leaves its blank, so a record without a brand shows two blanks before the
    // address.
    QTest::addColumn<QStringList>("after"); // name vram version brand address

    const GPUInfo registry = at(card(QStringLiteral("NVIDIA GeForce RTX 3080"), 0, "6.1.0"),
        QStringLiteral("0000:01:00.0"));
    const GPUInfo library = card(QStringLiteral("NVIDIA GeForce RTX 3080"), 10, "550.54");
    // library has no address, so the names decide. Its 10 GB replace the unknown size, while its
    // 550.54 gives way to the 6.1.0 already listed.
    QTest::newRow("same name: the size from the library, the registry's version kept")
        << QList<GPUInfo> { registry } << library << true
        << QStringList { "NVIDIA GeForce RTX 3080 10 6.1.0  0000:01:00.0" };
    // Equal addresses settle it whatever the names are: the listed name stays, and the missing
    // size and brand are filled in.
    QTest::newRow("same address under another name")
        << QList<GPUInfo> { registry }
        << at(card(QStringLiteral("GA102 board"), 10, QString(), "NVIDIA"),
               QStringLiteral("0000:01:00.0"))
        << true << QStringList { "NVIDIA GeForce RTX 3080 10 6.1.0 NVIDIA 0000:01:00.0" };
    QTest::newRow("a size already known is kept")
        << QList<GPUInfo> { at(card(registry.name, 8, "6.1.0"), registry.pciAddress) } << library
        << true << QStringList { "NVIDIA GeForce RTX 3080 8 6.1.0  0000:01:00.0" };
    // Two different addresses outweigh equal names. The list stays as it was: mergeListed answers
    // false and does not append the card itself.
    QTest::newRow("two cards of one name at two addresses stay two")
        << QList<GPUInfo> { registry }
        << at(card(registry.name, 10), QStringLiteral("0000:02:00.0")) << false
        << QStringList { "NVIDIA GeForce RTX 3080 0 6.1.0  0000:01:00.0" };
    QTest::newRow("names that contain each other at two addresses: two cards")
        << QList<GPUInfo> { at(card(QStringLiteral("AMD Radeon RX 7900 XT"), 20, "6.1.0"),
               QStringLiteral("0000:03:00.0")) }
        << at(card(QStringLiteral("AMD Radeon RX 7900 XTX"), 24, "6.1.0"),
               QStringLiteral("0000:08:00.0"))
        << false << QStringList { "AMD Radeon RX 7900 XT 20 6.1.0  0000:03:00.0" };
    // The shorter name is part of the listed one and has no address to speak against it, so its 16
    // GB fill the 0.
    QTest::newRow("a contained name without an address is the listed card")
        << QList<GPUInfo> { at(card(QStringLiteral("NVIDIA GeForce RTX 4070 Ti SUPER"), 0, "6.1.0"),
               QStringLiteral("0000:01:00.0")) }
        << card(QStringLiteral("GeForce RTX 4070 Ti SUPER"), 16, "550.54") << true
        << QStringList { "NVIDIA GeForce RTX 4070 Ti SUPER 16 6.1.0  0000:01:00.0" };
    QTest::newRow("another card") << QList<GPUInfo> { registry }
                                  << card(QStringLiteral("AMD Radeon RX 6800"), 16) << false
                                  << QStringList {
                                         "NVIDIA GeForce RTX 3080 0 6.1.0  0000:01:00.0"
                                     };
    QTest::newRow("empty list") << QList<GPUInfo>() << library << false << QStringList();
}

void tst_gpuchoice::mergesOneCardOfTwoSources()
{
    QFETCH(QList<GPUInfo>, listed);
    QFETCH(GPUInfo, card);
    QFETCH(bool, known);
    QFETCH(QStringList, after);
    QCOMPARE(gpuchoice::mergeListed(listed, card), known);
    QStringList described;
    for (const GPUInfo &gpu : listed)
        described << QStringLiteral("%1 %2 %3 %4 %5")
                         .arg(gpu.name)
                         .arg(gpu.vram)
                         .arg(gpu.driverVersion, gpu.driverBrand, gpu.pciAddress);
    QCOMPARE(described, after);
}

void tst_gpuchoice::reportListsEveryCard()
{
    const QList<GPUInfo> cards = {
        card(QStringLiteral("NVIDIA GeForce RTX 3080"), 10, QStringLiteral("31.0.15.3141")),
        card(QStringLiteral("NVIDIA GeForce RTX 3080"), 10, QStringLiteral("31.0.15.3141")),
        card(QStringLiteral("Microsoft Basic Render Driver"), 0),
    };
    // Two equal cards are both listed, numbered from 0. A card without a driver version leaves the
    // blank after GB, and an empty line ends the report.
    QCOMPARE(gpuchoice::cardReport(cards),
        QStringLiteral("Find 3 GPU Cards:\n"
                       "GPU 0: NVIDIA GeForce RTX 3080 10 GB 31.0.15.3141\n"
                       "GPU 1: NVIDIA GeForce RTX 3080 10 GB 31.0.15.3141\n"
                       "GPU 2: Microsoft Basic Render Driver 0 GB \n"
                       "\n"));
    // A name holding a placeholder is printed as it is.
    QCOMPARE(gpuchoice::cardReport({ card(QStringLiteral("Card %1 %2"), 1, QStringLiteral("%3")) }),
        QStringLiteral("Find 1 GPU Cards:\nGPU 0: Card %1 %2 1 GB %3\n\n"));
    // An empty list gives no text at all, not a heading with 0 cards.
    QCOMPARE(gpuchoice::cardReport({}), QString());
}

void tst_gpuchoice::brandFromName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("brand");
    QTest::newRow("Intel") << "Intel(R) UHD Graphics 630"
                           << "Intel";
    QTest::newRow("AMD") << "AMD Radeon RX 7900 XTX"
                         << "AMD";
    QTest::newRow("AMD by its long name") << "Advanced Micro Devices, Inc. Radeon"
                                          << "AMD";
    QTest::newRow("NVIDIA in lower case") << "nvidia geforce gtx 1080"
                                          << "NVIDIA";
    QTest::newRow("Radeon alone is not AMD") << "Radeon RX 6800"
                                             << "UNKNOWN";
    // The order of the tests decides, not the place in the name: NVIDIA stands first here.
    QTest::newRow("Intel wins over NVIDIA") << "NVIDIA on Intel host"
                                            << "Intel";
}

void tst_gpuchoice::brandFromName()
{
    QFETCH(QString, name);
    QFETCH(QString, brand);
    QCOMPARE(gpuchoice::brandFromName(name), brand);
}

void tst_gpuchoice::listedNames_data()
{
    QTest::addColumn<QList<GPUInfo>>("cards");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("listed");
    const QList<GPUInfo> nvidia = { card(QStringLiteral("NVIDIA GeForce RTX 3080"), 10) };
    QTest::newRow("same name") << nvidia << "NVIDIA GeForce RTX 3080" << true;
    // The names are compared both ways: here the listed name contains the one asked for, in the
    // next row it is the other way round.
    QTest::newRow("older driver without the maker") << nvidia << "GeForce RTX 3080" << true;
    QTest::newRow("longer name contains a listed one")
        << nvidia << "NVIDIA GeForce RTX 3080 Ti" << true;
    QTest::newRow("letter case") << nvidia << "nvidia geforce rtx 3080" << true;
    QTest::newRow("another card") << nvidia << "AMD Radeon RX 6800" << false;
    // Each name contains the empty text, so one listed card is enough; with no card there is
    // nothing to contain it.
    QTest::newRow("empty name with a card") << nvidia << "" << true;
    QTest::newRow("empty name, empty list") << QList<GPUInfo>() << "" << false;
}

void tst_gpuchoice::listedNames()
{
    QFETCH(QList<GPUInfo>, cards);
    QFETCH(QString, name);
    QFETCH(bool, listed);
    QCOMPARE(gpuchoice::isListed(cards, name), listed);
}

void tst_gpuchoice::nvidiaDriverVersionText_data()
{
    QTest::addColumn<quint32>("version");
    QTest::addColumn<QString>("text");
    // The number is major * 100 + minor: 53105 splits into 531 and 5, and the minor is written
    // with two digits, or 531.5 would read as minor 50.
    QTest::newRow("one-digit minor") << quint32(531 * 100 + 5) << "531.05";
    QTest::newRow("two-digit minor") << quint32(531 * 100 + 41) << "531.41";
    QTest::newRow("minor 0") << quint32(531 * 100) << "531.00";
    QTest::newRow("minor 10") << quint32(531 * 100 + 10) << "531.10";
}

void tst_gpuchoice::nvidiaDriverVersionText()
{
    QFETCH(quint32, version);
    QFETCH(QString, text);
    QCOMPARE(gpuchoice::nvidiaDriverVersionText(version), text);
}

void tst_gpuchoice::gigabytes_data()
{
    QTest::addColumn<double>("bytes");
    QTest::addColumn<int>("gigabytes");
    QTest::newRow("8 GB exactly") << 8589934592.0 << 8;
    // Sizes are rounded up: 8 * 1073741824 is 8589934592, and one byte more begins the ninth GB.
    QTest::newRow("one byte more") << 8589934593.0 << 9;
    QTest::newRow("nothing") << 0.0 << 0;
    QTest::newRow("negative") << -1.0 << 0;
    QTest::newRow("not a number") << qQNaN() << 0;
    // A value an int cannot hold is clamped to the largest int; casting such a double directly is
    // undefined.
    QTest::newRow("beyond any card") << 1e300 << std::numeric_limits<int>::max();
}

void tst_gpuchoice::gigabytes()
{
    QFETCH(double, bytes);
    QFETCH(int, gigabytes);
    QCOMPARE(gpuchoice::gigabytesFromBytes(bytes), gigabytes);
    // NaN fails both comparisons and 1e300 the second; neither could be cast to quint64 below.
    if (bytes >= 0 && bytes < 1e15) {
        // Rounded up like the bytes: 8589934593 bytes are 8388608.001 kilobytes, so 8388609, which
        // gives 9 GB again. Cut off, it would be 8388608, exactly 8 GB.
        const auto kilobytes = static_cast<quint64>(std::ceil(bytes / 1024));
        QCOMPARE(gpuchoice::gigabytesFromKilobytes(kilobytes), gigabytes);
    }
}

QTEST_GUILESS_MAIN(tst_gpuchoice)
#include "tst_gpuchoice.moc"
