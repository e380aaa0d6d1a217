// The host's graphics cards as the platform layer describes them, from trees in the layout of
// Linux's /sys, named through the system's PCI ID database.
#include "platform/displayadapters.h"
#include "platform/registry.h"
#include "sysfstree.h"
#include "testsupport.h"

#include <QtTest>

#include <sys/stat.h>

using Cards = QVector<SysfsTree::Card>;
Q_DECLARE_METATYPE(SysfsTree::Card)

namespace {

const QString kernel = QSysInfo::kernelVersion();
const QString videoKey
    = QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video");

const SysfsTree::Card intel = SysfsTree::card("0000:00:02.0", "0x8086", "0x3e92", "i915");
const SysfsTree::Card busyAmd = SysfsTree::card("0000:03:00.0", "0x1002", "0x73bf", "amdgpu",
    { { "mem_info_vram_total", "17179869184\n" }, { "mem_info_vram_used", "13958643712\n" },
        { "revision", "0xc1\n" }, { "boot_vga", "1\n" } });
const SysfsTree::Card nouveau = SysfsTree::card("0000:01:00.0", "0x10de", "0x1b80", "nouveau");

QString described(const platform::DisplayAdapter &adapter)
{
    return QStringLiteral("%1 | %2 | %3 | %4")
        .arg(adapter.name, adapter.driver, adapter.driverVersion)
        .arg(adapter.memoryBytes);
}

} // namespace

class tst_displayadapters : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void describesEachCard_data();
    void describesEachCard();
    void answersTheRegistrysAdapterKeys();
    void storeWithAdaptersOfItsOwn_data();
    void storeWithAdaptersOfItsOwn();
    void memoryInUse_data();
    void memoryInUse();

private:
    bool build(const Cards &cards);

    QScopedPointer<QTemporaryDir> dir;
    QScopedPointer<SysfsTree> tree;
};

void tst_displayadapters::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    tree.reset(new SysfsTree(dir->filePath(QStringLiteral("sys"))));
    qputenv("VEXA_SYSFS_ROOT", QFile::encodeName(tree->root()));
    qputenv("VEXA_REGISTRY_DIR", QFile::encodeName(dir->filePath(QStringLiteral("registry"))));
    qputenv("VEXA_NVML_LIBRARY", QByteArray(VEXA_TEST_HELPERS_DIR "/libfakenvml.so"));
    qunsetenv("VEXA_PCI_IDS");
}

void tst_displayadapters::cleanup()
{
    tree.reset();
    dir.reset();
}

bool tst_displayadapters::build(const Cards &cards)
{
    if (!QDir().mkpath(tree->root() + QStringLiteral("/class/drm")))
        return false;
    for (int i = 0; i < cards.size(); ++i) {
        if (!tree->addCard(i, cards.at(i)))
            return false;
    }
    return true;
}

void tst_displayadapters::describesEachCard_data()
{
    QTest::addColumn<Cards>("cards");
    QTest::addColumn<QByteArray>("database"); // VEXA_PCI_IDS: "" the system's, else a file
    QTest::addColumn<QStringList>("adapters"); // name | driver | version | memory

    const QString intelUhd = "Intel UHD Graphics 630 | i915 | " + kernel + " | 0";
    const QString rx6800
        = "AMD Radeon RX 6800/6800 XT / 6900 XT | amdgpu | " + kernel + " | 17179869184";
    QTest::newRow("Intel integrated")
        << Cards { intel } << QByteArray() << QStringList { intelUhd };
    QTest::newRow("AMD with 16 GB") << Cards { busyAmd } << QByteArray() << QStringList { rx6800 };
    QTest::newRow("Intel and AMD, in card order")
        << Cards { intel, busyAmd } << QByteArray() << QStringList { intelUhd, rx6800 };
    QTest::newRow("NVIDIA on nouveau")
        << Cards { nouveau } << QByteArray()
        << QStringList { "NVIDIA GeForce GTX 1080 | nouveau | " + kernel + " | 0" };
    QTest::newRow("NVIDIA's own driver, through its management library")
        << Cards { SysfsTree::card("0000:01:00.0", "0x10de", "0x2684", "nvidia") } << QByteArray()
        << QStringList { "NVIDIA GeForce RTX 4080 | nvidia | 550.54.14 | 17171480576" };
    QTest::newRow("NVIDIA's own driver at an address the library does not know")
        << Cards { SysfsTree::card("0000:02:00.0", "0x10de", "0x2684", "nvidia") } << QByteArray()
        << QStringList { "NVIDIA GeForce RTX 4090 | nvidia | " + kernel + " | 0" };
    QTest::newRow("Intel discrete on xe, with its tiles' memory")
        << Cards { SysfsTree::card("0000:03:00.0", "0x8086", "0x56a0", "xe",
               { { "tile0/physical_vram_size_bytes", "8589934592\n" },
                   { "tile1/physical_vram_size_bytes", "8589934592\n" } }) }
        << QByteArray() << QStringList { "Intel Arc A770 | xe | " + kernel + " | 17179869184" };
    QTest::newRow("device the database lacks, of a known maker")
        << Cards { SysfsTree::card("0000:00:02.0", "0x8086", "0xfffe", "i915") } << QByteArray()
        << QStringList { "Intel Unknown GPU | i915 | " + kernel + " | 0" };
    QTest::newRow("maker and device the database lacks")
        << Cards { SysfsTree::card("0000:00:02.0", "0x7777", "0x0001", "vfio-pci") } << QByteArray()
        << QStringList { "Unknown GPU | vfio-pci | " + kernel + " | 0" };
    QTest::newRow("maker named by the database")
        << Cards { SysfsTree::card("0000:00:01.0", "0x1af4", "0x1050", "virtio-pci") }
        << QByteArray()
        << QStringList { "Red Hat Virtio 1.0 GPU | virtio-pci | " + kernel + " | 0" };
    QTest::newRow("amdgpu's own product name, and a driver built apart from the kernel")
        << Cards { SysfsTree::card("0000:03:00.0", "0x1002", "0x7448", "amdgpu",
               { { "product_name", "Radeon\tPRO\x01 W7900\n" },
                   { "mem_info_vram_total", "51539607552\n" } }) }
        << QByteArray("<module amdgpu 6.3.6>")
        << QStringList { "AMD Radeon PRO W7900 | amdgpu | 6.3.6 | 51539607552" };
    QTest::newRow("no database: names from the numbers")
        << Cards { intel, busyAmd } << QByteArray("missing")
        << QStringList { "Intel [8086:3e92] | i915 | " + kernel + " | 0",
               "AMD [1002:73bf] | amdgpu | " + kernel + " | 17179869184" };
    QTest::newRow("database that is no database")
        << Cards { intel } << QByteArray("junk")
        << QStringList { "Intel [8086:3e92] | i915 | " + kernel + " | 0" };
    // A named pipe that no one writes would keep the database's reader waiting for ever.
    QTest::newRow("a named pipe as the database")
        << Cards { intel } << QByteArray("pipe")
        << QStringList { "Intel [8086:3e92] | i915 | " + kernel + " | 0" };
    QTest::newRow("no cards") << Cards {} << QByteArray() << QStringList {};
    QTest::newRow("no tree at all") << Cards {} << QByteArray("no root") << QStringList {};

    QTest::newRow("devices of other classes are skipped") << [] {
        SysfsTree::Card audio
            = SysfsTree::card("0000:03:00.1", "0x1002", "0xab28", "snd_hda_intel");
        audio.deviceClass = "0x040300";
        SysfsTree::Card accelerator
            = SysfsTree::card("0000:04:00.0", "0x8086", "0x0bd5", "habanalabs");
        accelerator.deviceClass = "0x120000";
        SysfsTree::Card junkClass = intel;
        junkClass.deviceClass = "display";
        return Cards { audio, accelerator, junkClass };
    }() << QByteArray() << QStringList {};
    QTest::newRow("junk in the files") << [] {
        SysfsTree::Card noVendor
            = SysfsTree::card("0000:00:02.0", "\x01\xffgarbage", "0x3e92", "i915");
        SysfsTree::Card junkDevice = SysfsTree::card("0000:03:00.0", "0x1002", "0xzzzz", "amdgpu",
            { { "mem_info_vram_total", "-8589934592" }, { "revision", "-1" } });
        return Cards { noVendor, junkDevice };
    }() << QByteArray() << QStringList { "AMD Unknown GPU | amdgpu | " + kernel + " | 0" };
    QTest::newRow("memory of 0, and beyond 64 bits")
        << Cards { SysfsTree::card("0000:03:00.0", "0x1002", "0x73bf", "amdgpu",
                       { { "mem_info_vram_total", "0\n" } }),
               SysfsTree::card("0000:04:00.0", "0x1002", "0x744c", "amdgpu",
                   { { "mem_info_vram_total", "18446744073709551616\n" } }) }
        << QByteArray()
        << QStringList { "AMD Radeon RX 6800/6800 XT / 6900 XT | amdgpu | " + kernel + " | 0",
               "AMD Radeon RX 7900 XT/7900 XTX | amdgpu | " + kernel + " | 0" };
    QTest::newRow("no driver bound")
        << Cards { SysfsTree::card("0000:00:02.0", "0x8086", "0x3e92", "") } << QByteArray()
        << QStringList { "Intel UHD Graphics 630 |  |  | 0" };
    QTest::newRow("one device under two card names")
        << Cards { intel, intel } << QByteArray() << QStringList { intelUhd };
}

void tst_displayadapters::describesEachCard()
{
    QFETCH(Cards, cards);
    QFETCH(QByteArray, database);
    QFETCH(QStringList, adapters);

    if (database != "no root")
        QVERIFY(build(cards));
    // Connectors and render nodes live beside the cards and are no cards.
    if (!cards.isEmpty()) {
        QVERIFY(QDir().mkpath(tree->root() + "/class/drm/card0-DP-1"));
        QVERIFY(QDir().mkpath(tree->root() + "/class/drm/renderD128"));
    }
    if (database == "missing") {
        qputenv("VEXA_PCI_IDS", QFile::encodeName(dir->filePath("pci.ids")));
    } else if (database == "junk") {
        QVERIFY(
            testsupport::writeFile(dir->filePath("pci.ids"), "8086  Intel\n\t\t\tnot a line\n"));
        qputenv("VEXA_PCI_IDS", QFile::encodeName(dir->filePath("pci.ids")));
    } else if (database == "pipe") {
        QCOMPARE(::mkfifo(QFile::encodeName(dir->filePath("pci.ids")).constData(), 0600), 0);
        qputenv("VEXA_PCI_IDS", QFile::encodeName(dir->filePath("pci.ids")));
    } else if (database.startsWith("<module ")) {
        const QList<QByteArray> words = database.chopped(1).split(' ');
        QVERIFY(tree->setModuleVersion(words.at(1), words.at(2) + '\n'));
    }

    QStringList found;
    for (const platform::DisplayAdapter &adapter : platform::displayAdapters())
        found << described(adapter);
    QCOMPARE(found, adapters);
}

// The display-adapter layout as the probe walks it: one adapter key per card with the instance
// "0000" and the empty "Video", and the instance's name, version and, where known, size.
void tst_displayadapters::answersTheRegistrysAdapterKeys()
{
    QVERIFY(build({ intel, busyAmd }));
    const auto video = platform::openRegistryKey(videoKey);
    const QStringList adapters = platform::registryChildGroups(*video);
    QCOMPARE(adapters.size(), 2);
    QCOMPARE(platform::registryChildGroups(*platform::openRegistryKey(videoKey)), adapters);
    QVERIFY2(QRegularExpression("\\A\\{[0-9A-F-]{36}\\}\\z").match(adapters.first()).hasMatch(),
        qPrintable(adapters.first()));

    const QStringList names { "Intel UHD Graphics 630", "AMD Radeon RX 6800/6800 XT / 6900 XT" };
    const QList<QVariant> sizes { QVariant(), QVariant(17179869184.0) };
    for (int i = 0; i < adapters.size(); ++i) {
        video->beginGroup(adapters.at(i));
        QCOMPARE(platform::registryChildGroups(*video), QStringList({ "0000", "Video" }));
        video->beginGroup("Video");
        QVERIFY(platform::registryChildGroups(*video).isEmpty());
        QVERIFY(!platform::registryValue(*video, "DriverDesc").isValid());
        video->endGroup();
        video->beginGroup("0000");
        QCOMPARE(platform::registryValue(*video, "driverdesc").toString(), names.at(i));
        QCOMPARE(platform::registryValue(*video, "DriverVersion").toString(), kernel);
        const QString size = "HardwareInformation.qwMemorySize";
        QCOMPARE(platform::registryContains(*video, size), sizes.at(i).isValid());
        QCOMPARE(platform::registryValue(*video, size).toDouble(), sizes.at(i).toDouble());
        video->endGroup();
        video->endGroup();
    }
    // A key that names no card of the host has nothing below it.
    video->beginGroup("{00000000-0000-0000-0000-000000000000}");
    QVERIFY(platform::registryChildGroups(*video).isEmpty());
    video->endGroup();
    // Nothing of the answer is written into the store.
    QVERIFY(!QFileInfo::exists(dir->filePath("registry/HKEY_LOCAL_MACHINE.reg")));
}

// A store that describes a machine's adapters itself (copied from Windows, or a test's) is the
// machine's description; the host's cards are not mixed into it.
void tst_displayadapters::storeWithAdaptersOfItsOwn_data()
{
    QTest::addColumn<QByteArray>("key"); // the adapter instance's key as the store spells it

    QTest::newRow("spelt as Windows spells it")
        << QByteArray("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video\\{ABC}\\0000");
    QTest::newRow("spelt in other letter case")
        << QByteArray("HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\VIDEO\\{ABC}\\0000");
}

void tst_displayadapters::storeWithAdaptersOfItsOwn()
{
    QFETCH(QByteArray, key);
    QVERIFY(build({ intel }));
    QVERIFY(testsupport::writeFile(dir->filePath("registry/HKEY_LOCAL_MACHINE.reg"),
        "Windows Registry Editor Version 5.00\r\n\r\n[" + key
            + "]\r\n\"DriverDesc\"=\"Stored card\"\r\n"));
    const auto video = platform::openRegistryKey(videoKey);
    QCOMPARE(platform::registryChildGroups(*video), QStringList { "{ABC}" });
    video->beginGroup("{ABC}");
    QCOMPARE(platform::registryChildGroups(*video), QStringList { "0000" });
    video->beginGroup("0000");
    QCOMPARE(platform::registryValue(*video, "DriverDesc").toString(), QString("Stored card"));
    QVERIFY(!platform::registryContains(*video, "DriverVersion"));
}

void tst_displayadapters::memoryInUse_data()
{
    QTest::addColumn<Cards>("cards");
    QTest::addColumn<QString>("asked"); // the chosen card's name
    QTest::addColumn<bool>("known");
    QTest::addColumn<quint64>("bytes");

    const QString rx6800 = "AMD Radeon RX 6800/6800 XT / 6900 XT";
    QTest::newRow("amdgpu's count")
        << Cards { intel, busyAmd } << rx6800 << true << quint64(13958643712);
    QTest::newRow("amdgpu's count of nothing in use")
        << Cards { SysfsTree::card("0000:03:00.0", "0x1002", "0x73bf", "amdgpu",
               { { "mem_info_vram_total", "17179869184\n" }, { "mem_info_vram_used", "0\n" } }) }
        << rx6800 << true << quint64(0);
    QTest::newRow("NVIDIA's management library")
        << Cards { SysfsTree::card("0000:01:00.0", "0x10de", "0x2684", "nvidia") }
        << "NVIDIA GeForce RTX 4080" << true << quint64(17171480576 / 4);
    QTest::newRow("a driver that does not count")
        << Cards { intel, busyAmd } << "Intel UHD Graphics 630" << false << quint64(0);
    QTest::newRow("a card the host does not have")
        << Cards { busyAmd } << "NVIDIA GeForce RTX 3080" << false << quint64(0);
    QTest::newRow("no card chosen") << Cards { busyAmd } << QString() << false << quint64(0);
    QTest::newRow("a count that is junk")
        << Cards { SysfsTree::card("0000:03:00.0", "0x1002", "0x73bf", "amdgpu",
               { { "mem_info_vram_total", "17179869184\n" }, { "mem_info_vram_used", "-5\n" } }) }
        << rx6800 << false << quint64(0);
    QTest::newRow("a count beyond the card's size") << Cards { SysfsTree::card("0000:03:00.0",
        "0x1002", "0x73bf", "amdgpu",
        { { "mem_info_vram_total", "17179869184\n" }, { "mem_info_vram_used", "17179869185\n" } }) }
                                                    << rx6800 << false << quint64(0);
}

void tst_displayadapters::memoryInUse()
{
    QFETCH(Cards, cards);
    QFETCH(QString, asked);
    QFETCH(bool, known);
    QFETCH(quint64, bytes);
    QVERIFY(build(cards));

    quint64 used = 1;
    QCOMPARE(platform::videoMemoryInUse(asked, used), known);
    QCOMPARE(used, bytes);
}

QTEST_GUILESS_MAIN(tst_displayadapters)
#include "tst_displayadapters.moc"
