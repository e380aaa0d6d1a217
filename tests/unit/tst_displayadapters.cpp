// The host's graphics cards as the platform layer describes them, from trees in the layout of
// Linux's /sys, named through the system's PCI ID database.
#include "linux/drmstandin.h"
#include "linux/sysfstree.h"
#include "platform/displayadapters.h"
#include "platform/registry.h"
#include "testsupport.h"

#include <QtTest>

#include <sys/stat.h>

using Cards = QVector<SysfsTree::Card>;
using Nodes = QMap<QString, DrmStandIn::Answer>;
// QVector<SysfsTree::Card> becomes usable as a test column once its element type is declared.
// Nodes is declared as a whole, under its alias, because the comma in QMap's arguments would split
// the macro's argument.
Q_DECLARE_METATYPE(SysfsTree::Card)
Q_DECLARE_METATYPE(Nodes)

namespace {

// The version expected of a driver that reports none of its own: the release of the kernel running
// the test.
const QString kernel = QSysInfo::kernelVersion();
const QString videoKey
    = QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video");

// It has no memory file, so its size is expected as 0, which stands for unknown.
const SysfsTree::Card intel = SysfsTree::card("0000:00:02.0", "0x8086", "0x3e92", "i915");
// 17179869184 bytes are 16 * 2^30 in total, and 13958643712 are 13 * 2^30 in use. The boot_vga of
// 1 is what adds " | boot" to its description.
const SysfsTree::Card busyAmd = SysfsTree::card("0000:03:00.0", "0x1002", "0x73bf", "amdgpu",
    { { "mem_info_vram_total", "17179869184\n" }, { "mem_info_vram_used", "13958643712\n" },
        { "revision", "0xc1\n" }, { "boot_vga", "1\n" } });
const SysfsTree::Card nouveau = SysfsTree::card("0000:01:00.0", "0x10de", "0x1b80", "nouveau");

// Widened before the shift, so that products such as 64 * gigabyte, which is 2^36, are computed in
// 64 bits.
constexpr quint64 gigabyte = quint64(1) << 30;

// "name | driver | version | memory", then " | integrated" and " | boot" where they hold.
QString described(const platform::DisplayAdapter &adapter)
{
    // Each later arg() fills the lowest marker left: %4 takes the memory, and %5 and %6 vanish
    // when their flag is off. An integrated card that is not the boot display ends in "| 0 |
    // integrated" when its size is unknown.
    return QStringLiteral("%1 | %2 | %3 | %4%5%6")
        .arg(adapter.name, adapter.driver, adapter.driverVersion)
        .arg(adapter.memoryBytes)
        .arg(adapter.integrated ? QStringLiteral(" | integrated") : QString())
        .arg(adapter.primary ? QStringLiteral(" | boot") : QString());
}

// Works on a copy, so shared constants such as intel and busyAmd keep having no render node for
// the other tests.
SysfsTree::Card withNode(SysfsTree::Card card, const QString &node)
{
    card.renderNode = node;
    return card;
}

// Fills only the reply to xe's query. A region is a pair of kind and size: in the rows below kind
// 0 is the system's memory and kind 1 the card's own.
DrmStandIn::Answer xe(const QVector<DrmStandIn::Region> &regions)
{
    DrmStandIn::Answer answer;
    answer.xeRegions = DrmStandIn::xeReply(regions);
    return answer;
}

// The counterpart of xe() for i915's query; xeRegions stays unset, which lets a row pair a card
// with the wrong driver's answer.
DrmStandIn::Answer i915(const QVector<DrmStandIn::Region> &regions)
{
    DrmStandIn::Answer answer;
    answer.i915Regions = DrmStandIn::i915Reply(regions);
    return answer;
}

// The node answers as amdgpu either way; only flag 1 tells a GPU inside the processor from a card
// of its own.
DrmStandIn::Answer amdgpu(bool apu)
{
    DrmStandIn::Answer answer;
    answer.amdgpu = true;
    answer.amdgpuFlags = apu ? 1 : 0;
    return answer;
}

// Takes errno values, and 0 for a step that does not fail: failing(EACCES, 0) refuses the open,
// failing(0, ENODEV) opens and then refuses the query.
DrmStandIn::Answer failing(int openError, int queryError)
{
    DrmStandIn::Answer answer;
    answer.openError = openError;
    answer.queryError = queryError;
    return answer;
}

} // namespace

class tst_displayadapters : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init() before each row of each test and cleanup() after it, so no row sees
    // another's cards or settings.
    void init();
    void cleanup();
    void describesEachCard_data();
    void describesEachCard();
    void asksTheRenderNode_data();
    void asksTheRenderNode();
    void cardsOffThePciBus_data();
    void cardsOffThePciBus();
    void answersTheRegistrysAdapterKeys();
    void storeWithAdaptersOfItsOwn_data();
    void storeWithAdaptersOfItsOwn();
    void memoryInUse_data();
    void memoryInUse();
    void describedOnceWhileSurveyed();

private:
    bool build(const Cards &cards);

    // The tree and the registry store live inside this folder, so it has to outlast them.
    QScopedPointer<QTemporaryDir> dir;
    QScopedPointer<SysfsTree> tree;
    // Holds the answers of the render nodes by name, and in asked the names of those the code
    // under test turned to.
    QScopedPointer<DrmStandIn> devices;
};

// Points each source the platform layer reads at this row's own folder or at a test helper. The
// variables belong to the whole process, so what a row changes lasts until they are set here
// again.
void tst_displayadapters::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
    tree.reset(new SysfsTree(dir->filePath(QStringLiteral("sys"))));
    qputenv("VEXA_SYSFS_ROOT", QFile::encodeName(tree->root()));
    // Nothing is put there yet: the registry has no stored adapters unless a test writes a .reg
    // file.
    qputenv("VEXA_REGISTRY_DIR", QFile::encodeName(dir->filePath(QStringLiteral("registry"))));
    // This library knows one card, at 0000:01:00.0; the rows with the nvidia driver rest on what
    // it reports.
    qputenv("VEXA_NVML_LIBRARY", QByteArray(VEXA_TEST_HELPERS_DIR "/libfakenvml.so"));
    // Undoes what a "missing", "junk" or "fifo" row of describesEachCard() has set, so that the
    // system's database is used again.
    qunsetenv("VEXA_PCI_IDS");
    // AMD's own table only where a row brings one: the PCI ID database's names otherwise.
    qputenv("VEXA_AMDGPU_IDS", QFile::encodeName(dir->filePath(QStringLiteral("amdgpu.ids"))));
    // A new object for each row, because the tests compare the whole asked list and it has to
    // begin empty.
    devices.reset(new DrmStandIn);
}

void tst_displayadapters::cleanup()
{
    // The folder goes last, since destroying the QTemporaryDir deletes the files the tree was
    // built from.
    devices.reset();
    tree.reset();
    dir.reset();
}

// Lays the cards out as card0, card1 and so on, in the order given, and stops at the first that
// cannot be made. It has to run before the platform layer is asked.
bool tst_displayadapters::build(const Cards &cards)
{
    // Made even for an empty list, so "no cards" means an empty class/drm, unlike the row that has
    // no tree at all.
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
    // Besides a PCI ID database, the text may choose other set-ups: "no root" skips the tree,
    // "amdgpu.ids..." prepares AMD's table, and "<module NAME VERSION>" gives a module its
    // version. describesEachCard() tells them apart.
    QTest::addColumn<QByteArray>("database"); // VEXA_PCI_IDS: "" the system's, else a file
    QTest::addColumn<QStringList>("adapters"); // name | driver | version | memory

    const QString intelUhd = "Intel UHD Graphics 630 | i915 | " + kernel + " | 0 | integrated";
    // The name is the PCI ID database's, which covers several models at once; the card's revision
    // plays no part, as init() points AMD's table at a file that does not exist.
    const QString rx6800
        = "AMD Radeon RX 6800/6800 XT / 6900 XT | amdgpu | " + kernel + " | 17179869184 | boot";
    QTest::newRow("Intel integrated")
        << Cards { intel } << QByteArray() << QStringList { intelUhd };
    QTest::newRow("AMD with 16 GB") << Cards { busyAmd } << QByteArray() << QStringList { rx6800 };
    QTest::newRow("Intel and AMD, in card order")
        << Cards { intel, busyAmd } << QByteArray() << QStringList { intelUhd, rx6800 };
    QTest::newRow("NVIDIA on nouveau")
        << Cards { nouveau } << QByteArray()
        << QStringList { "NVIDIA GeForce GTX 1080 | nouveau | " + kernel + " | 0" };
    // The database calls device 0x2684 an RTX 4090, as the next row shows. Expecting RTX 4080 here
    // proves that the library's name is preferred, along with its version and memory.
    QTest::newRow("NVIDIA's own driver, through its management library")
        << Cards { SysfsTree::card("0000:01:00.0", "0x10de", "0x2684", "nvidia") } << QByteArray()
        << QStringList { "NVIDIA GeForce RTX 4080 | nvidia | 550.54.14 | 17171480576" };
    // Without an answer from the library, each part falls back: the name to the database, the
    // version to the kernel's, the memory to 0.
    QTest::newRow("NVIDIA's own driver at an address the library does not know")
        << Cards { SysfsTree::card("0000:02:00.0", "0x10de", "0x2684", "nvidia") } << QByteArray()
        << QStringList { "NVIDIA GeForce RTX 4090 | nvidia | " + kernel + " | 0" };
    // The file of xe's patches before its merge: no kernel has it, and it is not read.
    QTest::newRow("Intel discrete on xe, a tile file no kernel has and no render node")
        << Cards { SysfsTree::card("0000:03:00.0", "0x8086", "0x56a0", "xe",
               { { "tile0/physical_vram_size_bytes", "8589934592\n" } }) }
        << QByteArray() << QStringList { "Intel Arc A770 | xe | " + kernel + " | 0" };
    // The database can be read but has no such device, so the name is "Unknown GPU" and not the
    // numbers in brackets, which are kept for a database that cannot be used.
    QTest::newRow("device the database lacks, of a known maker")
        << Cards { SysfsTree::card("0000:00:02.0", "0x8086", "0xfffe", "i915") } << QByteArray()
        << QStringList { "Intel Unknown GPU | i915 | " + kernel + " | 0 | integrated" };
    // It sits at the same address as the Intel card above but is not called integrated, so the
    // address alone does not decide that.
    QTest::newRow("maker and device the database lacks")
        << Cards { SysfsTree::card("0000:00:02.0", "0x7777", "0x0001", "vfio-pci") } << QByteArray()
        << QStringList { "Unknown GPU | vfio-pci | " + kernel + " | 0" };
    QTest::newRow("maker named by the database")
        << Cards { SysfsTree::card("0000:00:01.0", "0x1af4", "0x1050", "virtio-pci") }
        << QByteArray()
        << QStringList { "Red Hat Virtio 1.0 GPU | virtio-pci | " + kernel + " | 0" };
    // The tab becomes a space, the control character and the line end disappear, and the maker is
    // put in front. The version is the module's 6.3.6 in place of the kernel's, and 51539607552
    // bytes are 48 * 2^30.
    QTest::newRow("amdgpu's own product name, and a driver built apart from the kernel")
        << Cards { SysfsTree::card("0000:03:00.0", "0x1002", "0x7448", "amdgpu",
               { { "product_name", "Radeon\tPRO\x01 W7900\n" },
                   { "mem_info_vram_total", "51539607552\n" } }) }
        << QByteArray("<module amdgpu 6.3.6>")
        << QStringList { "AMD Radeon PRO W7900 | amdgpu | 6.3.6 | 51539607552" };
    // The makers are still named, so "Intel" and "AMD" do not depend on the database; only the
    // model falls back to vendor and device numbers.
    QTest::newRow("no database: names from the numbers")
        << Cards { intel, busyAmd } << QByteArray("missing")
        << QStringList { "Intel [8086:3e92] | i915 | " + kernel + " | 0 | integrated",
               "AMD [1002:73bf] | amdgpu | " + kernel + " | 17179869184 | boot" };
    // Must end like the missing database. A blocking open would hang here, since the pipe never
    // gets a writer.
    QTest::newRow("database that is a FIFO no one writes")
        << Cards { intel } << QByteArray("fifo")
        << QStringList { "Intel [8086:3e92] | i915 | " + kernel + " | 0 | integrated" };
    QTest::newRow("database that is no database")
        << Cards { intel } << QByteArray("junk")
        << QStringList { "Intel [8086:3e92] | i915 | " + kernel + " | 0 | integrated" };
    QTest::newRow("no cards") << Cards {} << QByteArray() << QStringList {};
    QTest::newRow("no tree at all") << Cards {} << QByteArray("no root") << QStringList {};

    // Built by a lambda called on the spot. junkClass is the intel card with nothing but its class
    // changed, so the class alone must be what drops it.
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
    // An unreadable vendor drops the card altogether, while an unreadable device number only costs
    // it its name. The negative memory size counts as unknown.
    QTest::newRow("junk in the files") << [] {
        SysfsTree::Card noVendor
            = SysfsTree::card("0000:00:02.0", "\x01\xffgarbage", "0x3e92", "i915");
        SysfsTree::Card junkDevice = SysfsTree::card("0000:03:00.0", "0x1002", "0xzzzz", "amdgpu",
            { { "mem_info_vram_total", "-8589934592" }, { "revision", "-1" } });
        return Cards { noVendor, junkDevice };
    }() << QByteArray() << QStringList { "AMD Unknown GPU | amdgpu | " + kernel + " | 0" };
    // 18446744073709551616 is 2^64, one more than a quint64 can hold. Neither value is taken as a
    // size, and both cards are still listed.
    QTest::newRow("memory of 0, and beyond 64 bits")
        << Cards { SysfsTree::card("0000:03:00.0", "0x1002", "0x73bf", "amdgpu",
                       { { "mem_info_vram_total", "0\n" } }),
               SysfsTree::card("0000:04:00.0", "0x1002", "0x744c", "amdgpu",
                   { { "mem_info_vram_total", "18446744073709551616\n" } }) }
        << QByteArray()
        << QStringList { "AMD Radeon RX 6800/6800 XT / 6900 XT | amdgpu | " + kernel + " | 0",
               "AMD Radeon RX 7900 XT/7900 XTX | amdgpu | " + kernel + " | 0" };
    // With no driver there is no driver version either, so both fields are empty; the kernel's
    // release is not filled in.
    QTest::newRow("no driver bound")
        << Cards { SysfsTree::card("0000:00:02.0", "0x8086", "0x3e92", "") } << QByteArray()
        << QStringList { "Intel UHD Graphics 630 |  |  | 0 | integrated" };
    // Both entries have the address 0000:00:02.0, and one device must give one adapter.
    QTest::newRow("one device under two card names")
        << Cards { intel, intel } << QByteArray() << QStringList { intelUhd };

    // The boot display as the firmware marks it.
    const auto boot = [](SysfsTree::Card card, const QByteArray &value) {
        // insert() replaces a value already present, and card is a copy, so the same base card
        // serves several rows.
        card.files.insert("boot_vga", value);
        return card;
    };
    const SysfsTree::Card uhd770 = SysfsTree::card("0000:00:02.0", "0x8086", "0x4680", "i915");
    const SysfsTree::Card a770 = SysfsTree::card("0000:03:00.0", "0x8086", "0x56a0", "i915");
    const QString uhd770Text = "Intel AlderLake-S GT1 | i915 | " + kernel + " | 0 | integrated";
    const QString a770Text = "Intel Arc A770 | i915 | " + kernel + " | 0";
    // The Arc is marked as the boot display but stays second: the list follows the card numbers
    // and does not put the boot display first.
    QTest::newRow("Arc desktop, the Arc the boot display") << Cards { boot(uhd770, "0\n"),
        boot(a770, "1\n") } << QByteArray() << QStringList { uhd770Text, a770Text + " | boot" };
    QTest::newRow("two cards claiming the boot display: the first keeps it")
        << Cards { boot(uhd770, "1\n"), boot(a770, "1\n") } << QByteArray()
        << QStringList { uhd770Text + " | boot", a770Text };
    QTest::newRow("boot_vga of junk")
        << Cards { boot(a770, "\x01yes") } << QByteArray() << QStringList { a770Text };

    // AMD's own names, by device and revision.
    const SysfsTree::Card rx570 = SysfsTree::card("0000:01:00.0", "0x1002", "0x67df", "amdgpu",
        { { "revision", "0xef\n" }, { "mem_info_vram_total", "4294967296\n" } });
    // The same card has a different name in each source, so the expected text shows which one was
    // used. The size is 4 * 2^30 bytes.
    const QString rx570Table = "AMD Radeon RX 570 Series | amdgpu | " + kernel + " | 4294967296";
    const QString rx570Database
        = "AMD Radeon RX 470/480/570/570X/580/580X/590 | amdgpu | " + kernel + " | 4294967296";
    QTest::newRow("RX 570 revision EF from AMD's table")
        << Cards { rx570 } << QByteArray("amdgpu.ids") << QStringList { rx570Table };
    QTest::newRow("RX 570 from the system's own table")
        << Cards { rx570 } << QByteArray("amdgpu.ids of the system") << QStringList { rx570Table };
    // The device is in the table but only with revisions C7 and EF. A row must match both numbers,
    // so 01 falls through to the database.
    QTest::newRow("a revision the table lacks: the database's name") << Cards { [&] {
        SysfsTree::Card other = rx570;
        other.files.insert("revision", "0x01\n");
        return other;
    }() } << QByteArray("amdgpu.ids") << QStringList { rx570Database };
    QTest::newRow("AMD's table missing")
        << Cards { rx570 } << QByteArray() << QStringList { rx570Database };
    // Its rows are well formed and do match the card; the database's name can appear only if the
    // file is refused for its size and not read in part.
    QTest::newRow("AMD's table too large to be one")
        << Cards { rx570 } << QByteArray("amdgpu.ids huge") << QStringList { rx570Database };
    QTest::newRow("AMD's table of junk")
        << Cards { rx570 } << QByteArray("amdgpu.ids junk") << QStringList { rx570Database };
}

// Builds the cards, applies the set-up that the database column names, then compares the
// descriptions in order. The set-up has to come before displayAdapters(), which reads the
// variables and files.
void tst_displayadapters::describesEachCard()
{
    QFETCH(Cards, cards);
    QFETCH(QByteArray, database);
    QFETCH(QStringList, adapters);

    if (database != "no root")
        QVERIFY(build(cards));
    // Connectors and render nodes live beside the cards and are no cards.
    if (!cards.isEmpty()) {
        // Both are bare folders that add nothing to the expected list; counting either as a card
        // would make the comparison fail.
        QVERIFY(QDir().mkpath(tree->root() + "/class/drm/card0-DP-1"));
        QVERIFY(QDir().mkpath(tree->root() + "/class/drm/renderD128"));
    }
    if (database == "missing") {
        // Names a file that is never written.
        qputenv("VEXA_PCI_IDS", QFile::encodeName(dir->filePath("pci.ids")));
    } else if (database == "junk") {
        // The first line resembles a maker's entry, but the second belongs to no entry, and the
        // row expects the numbers in place of a name.
        QVERIFY(
            testsupport::writeFile(dir->filePath("pci.ids"), "8086  Intel\n\t\t\tnot a line\n"));
        qputenv("VEXA_PCI_IDS", QFile::encodeName(dir->filePath("pci.ids")));
    } else if (database == "fifo") {
        QVERIFY(::mkfifo(QFile::encodeName(dir->filePath("pci.ids")).constData(), 0600) == 0);
        qputenv("VEXA_PCI_IDS", QFile::encodeName(dir->filePath("pci.ids")));
    } else if (database == "amdgpu.ids") {
        // The table writes 67DF and EF where sysfs has 0x67df and 0xef, so the match must ignore
        // prefix and letter case. The last two rows are for the same card, and the first of them
        // is expected to win.
        QVERIFY(testsupport::writeFile(dir->filePath("amdgpu.ids"),
            "# List of AMDGPU IDs\n#\n# Syntax:\n# device_id,\trevision_id,\tproduct_name\n\n"
            "1.0.0\n67DF,\tC7,\tAMD Radeon RX 480 Graphics\n67DF,\tEF,\tAMD Radeon RX 570 "
            "Series\n67DF,\tEF,\tA second row for the same card\n"));
    } else if (database == "amdgpu.ids of the system") {
        if (!QFileInfo::exists("/usr/share/libdrm/amdgpu.ids"))
            QSKIP("libdrm's table is not installed");
        // With the variable gone the system's own table is read; init() sets it again for the next
        // row.
        qunsetenv("VEXA_AMDGPU_IDS");
    } else if (database == "amdgpu.ids huge") {
        QByteArray table = "1.0.0\n";
        // Stops at the first size of 307200 bytes or more.
        while (table.size() < 300 * 1024)
            table += "67DF,\tEF,\tAMD Radeon RX 570 Series\n";
        QVERIFY(testsupport::writeFile(dir->filePath("amdgpu.ids"), table));
    } else if (database == "amdgpu.ids junk") {
        // The length is given because the data starts with a NUL, at which a plain C string would
        // end. The lines are near misses: a comma left out, then a revision and a device that are
        // not hexadecimal.
        QVERIFY(testsupport::writeFile(dir->filePath("amdgpu.ids"),
            QByteArray("\x00\xff\x01 67DF EF, AMD\n67DF,\tEFG,\tname\nZZZZ,\tEF,\tname\n", 44)));
    } else if (database.startsWith("<module ")) {
        // "<module amdgpu 6.3.6>" loses its last character and splits into "<module", "amdgpu" and
        // "6.3.6"; the line end is added because sysfs files carry one.
        const QList<QByteArray> words = database.chopped(1).split(' ');
        QVERIFY(tree->setModuleVersion(words.at(1), words.at(2) + '\n'));
    }

    QStringList found;
    for (const platform::DisplayAdapter &adapter : platform::displayAdapters())
        found << described(adapter);
    QCOMPARE(found, adapters);
}

void tst_displayadapters::asksTheRenderNode_data()
{
    QTest::addColumn<Cards>("cards");
    QTest::addColumn<QStringList>("adapters"); // name | driver | version | memory
    QTest::addColumn<Nodes>("nodes"); // the render nodes' answers

    const QString intelUhd = "Intel UHD Graphics 630 | i915 | " + kernel + " | 0 | integrated";
    // What only the render node tells: an Intel card's own memory, an AMD card in the processor.
    const SysfsTree::Card arcXe
        = withNode(SysfsTree::card("0000:03:00.0", "0x8086", "0x56a0", "xe"), "renderD128");
    // On another node than arcXe, so a fixed node name in the code under test would be noticed.
    const SysfsTree::Card arcI915
        = withNode(SysfsTree::card("0000:03:00.0", "0x8086", "0x56a0", "i915"), "renderD129");
    // Expected wherever the node gives no usable size: the card stays listed, with memory 0.
    const QString arcUnknown = "Intel Arc A770 | xe | " + kernel + " | 0";
    QTest::newRow("Arc on xe: the regions' device memory, not the system's")
        << Cards { arcXe } << QStringList { "Intel Arc A770 | xe | " + kernel + " | 17179869184" }
        << Nodes { { "renderD128", xe({ { 0, 64 * gigabyte }, { 1, 16 * gigabyte } }) } };
    // Regions of the card's own memory are added up: 8 + 8 gigabytes give 17179869184 bytes, and
    // the system's 64 are left out.
    QTest::newRow("two tiles of device memory")
        << Cards { arcXe } << QStringList { "Intel Arc A770 | xe | " + kernel + " | 17179869184" }
        << Nodes { { "renderD128",
               xe({ { 0, 64 * gigabyte }, { 1, 8 * gigabyte }, { 1, 8 * gigabyte } }) } };
    QTest::newRow("Arc on i915, as Debian 12's kernel serves it")
        << Cards { arcI915 }
        << QStringList { "Intel Arc A770 | i915 | " + kernel + " | 8589934592" }
        << Nodes { { "renderD129", i915({ { 0, 32 * gigabyte }, { 1, 8 * gigabyte } }) } };
    QTest::newRow("Intel integrated on i915: the regions list only the system's memory")
        << Cards { withNode(intel, "renderD128") } << QStringList { intelUhd }
        << Nodes { { "renderD128", i915({ { 0, 32 * gigabyte } }) } };
    QTest::newRow("render node that cannot be opened")
        << Cards { arcXe } << QStringList { arcUnknown }
        << Nodes { { "renderD128", failing(EACCES, 0) } };
    QTest::newRow("render node that answers an error")
        << Cards { arcXe } << QStringList { arcUnknown }
        << Nodes { { "renderD128", failing(0, ENODEV) } };
    // The query follows the card's bound driver. The 8 gigabytes in i915's reply must not show up,
    // as nobody asks for them in that form.
    QTest::newRow("render node of another driver (xe asked, i915 answers)")
        << Cards { arcXe } << QStringList { arcUnknown }
        << Nodes { { "renderD128", i915({ { 1, 8 * gigabyte } }) } };
    QTest::newRow("empty region list")
        << Cards { arcXe } << QStringList { arcUnknown } << Nodes { { "renderD128", xe({}) } };
    QTest::newRow("region list with no device memory")
        << Cards { arcXe } << QStringList { arcUnknown }
        << Nodes { { "renderD128", xe({ { 0, 64 * gigabyte } }) } };
    // The sum of 2^64 - 1 and 2 would wrap round to 1, so the total has to be dropped as unknown.
    QTest::newRow("device memory that does not add up")
        << Cards { arcXe } << QStringList { arcUnknown }
        << Nodes { { "renderD128", xe({ { 1, ~quint64(0) }, { 1, 2 } }) } };

    // It reports 512 MiB of memory through sysfs, and nothing in its address says that it is part
    // of the processor.
    const SysfsTree::Card apu
        = withNode(SysfsTree::card("0000:c4:00.0", "0x1002", "0x1681", "amdgpu",
                       { { "mem_info_vram_total", "536870912\n" } }),
            "renderD128");
    const QString carveOut = "AMD Radeon 680M | amdgpu | " + kernel + " | 536870912";
    QTest::newRow("AMD APU: its carve-out, and part of the processor")
        << Cards { apu } << QStringList { carveOut + " | integrated" }
        << Nodes { { "renderD128", amdgpu(true) } };
    // The same driver and query as the row above, but without the flag, so " | integrated" must be
    // missing.
    QTest::newRow("AMD card of its own")
        << Cards { withNode(busyAmd, "renderD128") }

        << QStringList { "AMD Radeon RX 6800/6800 XT / 6900 XT | amdgpu | " + kernel
               + " | 17179869184 | boot" }
        << Nodes { { "renderD128", amdgpu(false) } };
    // With no node to ask, the bridge above the card decides. The node list is empty, so the test
    // also checks that no node is opened.
    QTest::newRow("AMD APU with no render node, behind the processor's bridge 00:08.1")
        << Cards { [&] {
               SysfsTree::Card behind = apu;
               behind.renderNode.clear();
               behind.bridge = "0000:00:08.1";
               return behind;
           }() }
        << QStringList { carveOut + " | integrated" } << Nodes {};
    // The size still comes from sysfs, but with no flag and no bridge the card is not called
    // integrated.
    QTest::newRow("AMD APU whose render node cannot tell")
        << Cards { apu } << QStringList { carveOut }
        << Nodes { { "renderD128", failing(0, EINVAL) } };
}

void tst_displayadapters::asksTheRenderNode()
{
    QFETCH(Cards, cards);
    QFETCH(QStringList, adapters);
    QFETCH(Nodes, nodes);
    // Set before displayAdapters() runs. The final check compares the keys of this map with the
    // nodes asked, so a node that refuses to open has to be recorded as well.
    devices->nodes = nodes;
    QVERIFY(build(cards));

    QStringList found;
    for (const platform::DisplayAdapter &adapter : platform::displayAdapters())
        found << described(adapter);
    QCOMPARE(found, adapters);
    // Each card's own node, and only those the kernel lists.
    QCOMPARE(devices->asked, QStringList(nodes.keys()));
}

// Cards the kernel lists that are not display-class PCI functions of their own: a board's own
// graphics on the platform bus, and virtio-gpu below its virtio device on older kernels.
void tst_displayadapters::cardsOffThePciBus_data()
{
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QStringList>("adapters");

    // The name comes from the first compatible entry: "brcm,2712-v3d" has its maker spelt out as
    // Broadcom, and the rest turns into "2712 V3D", in capitals with a space for the dash.
    QTest::newRow("Pi 5: v3d and vc4, named from the device tree")
        << "pi5"
        << QStringList { "Broadcom 2712 V3D | v3d | " + kernel + " | 0 | integrated",
               "Broadcom BCM2712D0 VC6 | vc4 | " + kernel + " | 0 | integrated" };
    QTest::newRow("RK3399 with panfrost")
        << "rk3399"
        << QStringList { "Rockchip RK3399 MALI | panfrost | " + kernel + " | 0 | integrated" };
    // There is no compatible text, so the driver's name fills both the name and the driver field.
    QTest::newRow("simpledrm alone: named by its driver")
        << "simpledrm"
        << QStringList { "simple-framebuffer | simple-framebuffer | " + kernel
               + " | 0 | integrated" };
    QTest::newRow("compatible without a NUL")
        << "no nul"
        << QStringList { "Broadcom BCM2711 VC5 | vc4 | " + kernel + " | 0 | integrated" };
    // Unprintable bytes count as no compatible text at all, and the driver's name takes over.
    QTest::newRow("compatible of junk: named by its driver")
        << "junk compatible" << QStringList { "vc4 | vc4 | " + kernel + " | 0 | integrated" };
    QTest::newRow("no compatible and no driver: a software device (vgem, vkms), no card")
        << "bare" << QStringList();
    // The name comes from the PCI function further up, the driver from the virtio device itself,
    // hence virtio_gpu and not virtio-pci.
    QTest::newRow("virtio-gpu below virtio0, followed to its PCI function")
        << "virtio" << QStringList { "Red Hat Virtio 1.0 GPU | virtio_gpu | " + kernel + " | 0" };
    QTest::newRow("virtio-gpu beside an Intel card")
        << "virtio and intel"
        << QStringList { "Intel UHD Graphics 630 | i915 | " + kernel + " | 0 | integrated",
               "Red Hat Virtio 1.0 GPU | virtio_gpu | " + kernel + " | 0" };
}

void tst_displayadapters::cardsOffThePciBus()
{
    QFETCH(QString, shape);
    QFETCH(QStringList, adapters);
    // build() is not used by this test, so the folder for the cards is made here.
    QVERIFY(QDir().mkpath(tree->root() + "/class/drm"));
    if (shape == "pi5") {
        // A device tree's compatible property is a list of strings, each ended by a NUL. The
        // lengths 14 and 36 include those NULs, which a plain C string would lose.
        QVERIFY(tree->addPlatformCard(
            0, "1002000000.v3d", QByteArray("brcm,2712-v3d\0", 14), "v3d", "renderD128"));
        QVERIFY(tree->addPlatformCard(
            1, "axi:gpu", QByteArray("brcm,bcm2712d0-vc6\0brcm,bcm2712-vc6\0", 36), "vc4"));
    } else if (shape == "rk3399") {
        QVERIFY(tree->addPlatformCard(0, "ff9a0000.gpu",
            QByteArray("rockchip,rk3399-mali\0arm,mali-t860\0", 35), "panfrost", "renderD128"));
    } else if (shape == "simpledrm") {
        QVERIFY(
            tree->addPlatformCard(0, "simple-framebuffer.0", QByteArray(), "simple-framebuffer"));
    } else if (shape == "no nul") {
        // Converted from a plain literal, so the bytes end with the last letter and no NUL
        // follows.
        QVERIFY(tree->addPlatformCard(0, "fe400000.gpu", "brcm,bcm2711-vc5", "vc4"));
    } else if (shape == "junk compatible") {
        QVERIFY(tree->addPlatformCard(0, "fe400000.gpu", QByteArray("\x01\xfe\0", 3), "vc4"));
    } else if (shape == "bare") {
        QVERIFY(tree->addPlatformCard(0, "gpu", QByteArray(), QString()));
    } else if (shape == "virtio") {
        QVERIFY(tree->addVirtioCard(0, "0000:00:01.0", 0, "renderD128"));
    } else if (shape == "virtio and intel") {
        QVERIFY(tree->addCard(0, intel));
        QVERIFY(tree->addVirtioCard(1, "0000:00:04.0", 1));
    }

    QStringList found;
    for (const platform::DisplayAdapter &adapter : platform::displayAdapters())
        found << described(adapter);
    QCOMPARE(found, adapters);
    // Each has an adapter key of its own in the registry's layout.
    const auto video = platform::openRegistryKey(videoKey);
    // Checks the number of keys only; for the "bare" shape it must be 0.
    QCOMPARE(platform::registryChildGroups(*video).size(), adapters.size());
}

// The display-adapter layout as the probe walks it: one adapter key per card with the instance
// "0000" and the empty "Video", and the instance's name, version and, where known, size.
void tst_displayadapters::answersTheRegistrysAdapterKeys()
{
    QVERIFY(build({ intel, busyAmd }));
    const auto video = platform::openRegistryKey(videoKey);
    const QStringList adapters = platform::registryChildGroups(*video);
    QCOMPARE(adapters.size(), 2);
    // Opening the key a second time must give the same names in the same order, since a reader may
    // list the keys first and come back for their values.
    QCOMPARE(platform::registryChildGroups(*platform::openRegistryKey(videoKey)), adapters);
    // The pattern is anchored at both ends: braces around exactly 36 capital hexadecimal digits or
    // dashes, the shape of a GUID.
    QVERIFY2(QRegularExpression("\\A\\{[0-9A-F-]{36}\\}\\z").match(adapters.first()).hasMatch(),
        qPrintable(adapters.first()));

    const QStringList names { "Intel UHD Graphics 630", "AMD Radeon RX 6800/6800 XT / 6900 XT" };
    // An invalid QVariant marks a size that must be absent. 17179869184 is 2^34, which a double
    // holds exactly, so comparing doubles is sound.
    const QList<QVariant> sizes { QVariant(), QVariant(17179869184.0) };
    for (int i = 0; i < adapters.size(); ++i) {
        // Groups nest, so each beginGroup() needs its endGroup() before the loop turns; otherwise
        // the next adapter would be looked up below this one.
        video->beginGroup(adapters.at(i));
        QCOMPARE(platform::registryChildGroups(*video), QStringList({ "0000", "Video" }));
        video->beginGroup("Video");
        QVERIFY(platform::registryChildGroups(*video).isEmpty());
        QVERIFY(!platform::registryValue(*video, "DriverDesc").isValid());
        video->endGroup();
        video->beginGroup("0000");
        // Asked in small letters on purpose: value names are found whatever their case.
        QCOMPARE(platform::registryValue(*video, "driverdesc").toString(), names.at(i));
        QCOMPARE(platform::registryValue(*video, "DriverVersion").toString(), kernel);
        const QString size = "HardwareInformation.qwMemorySize";
        // An unknown size has to be missing, not present as 0. The comparison after it cannot tell
        // these apart, because an invalid QVariant also converts to 0.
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

// The host has an Intel card as well, so a leak of the host's adapters into the stored ones would
// show as a second key or an extra value.
void tst_displayadapters::storeWithAdaptersOfItsOwn()
{
    QFETCH(QByteArray, key);
    QVERIFY(build({ intel }));
    // Written before the key is opened, in the text format of a registry export, with the row's
    // spelling of the key in brackets.
    QVERIFY(testsupport::writeFile(dir->filePath("registry/HKEY_LOCAL_MACHINE.reg"),
        "Windows Registry Editor Version 5.00\r\n\r\n[" + key
            + "]\r\n\"DriverDesc\"=\"Stored card\"\r\n"));
    const auto video = platform::openRegistryKey(videoKey);
    QCOMPARE(platform::registryChildGroups(*video), QStringList { "{ABC}" });
    video->beginGroup("{ABC}");
    QCOMPARE(platform::registryChildGroups(*video), QStringList { "0000" });
    video->beginGroup("0000");
    QCOMPARE(platform::registryValue(*video, "DriverDesc").toString(), QString("Stored card"));
    // The store gives no version, and the host's is not used to fill the gap.
    QVERIFY(!platform::registryContains(*video, "DriverVersion"));
}

void tst_displayadapters::memoryInUse_data()
{
    QTest::addColumn<Cards>("cards");
    QTest::addColumn<QString>("asked"); // the chosen card's name
    // Kept apart from bytes because 0 is a valid count: a card with nothing in use is known, a
    // card that cannot be asked is not.
    QTest::addColumn<bool>("known");
    QTest::addColumn<quint64>("bytes");

    const QString rx6800 = "AMD Radeon RX 6800/6800 XT / 6900 XT";
    QTest::newRow("amdgpu's count")
        << Cards { intel, busyAmd } << rx6800 << true << quint64(13958643712);
    QTest::newRow("amdgpu's count of nothing in use")
        << Cards { SysfsTree::card("0000:03:00.0", "0x1002", "0x73bf", "amdgpu",
               { { "mem_info_vram_total", "17179869184\n" }, { "mem_info_vram_used", "0\n" } }) }
        << rx6800 << true << quint64(0);
    // The helper library reports a quarter of the card's memory as in use: 17171480576 / 4 =
    // 4292870144.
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
    // One byte more than the total of 17179869184, so the count cannot be true and is refused.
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

    // Starts at a value no row expects, so the rows with an unknown count also prove that
    // videoMemoryInUse() sets it to 0.
    quint64 used = 1;
    QCOMPARE(platform::videoMemoryInUse(asked, used), known);
    QCOMPARE(used, bytes);
}

// A probe asks the registry's adapter keys value by value: within one survey the cards are
// described once, and only the memory in use is asked again; a later question sees the host anew.
void tst_displayadapters::describedOnceWhileSurveyed()
{
    // Only the AMD card has a node, so the entries in devices->asked count how often the cards
    // were described.
    devices->nodes = { { "renderD128", amdgpu(false) } };
    QVERIFY(build({ withNode(busyAmd, "renderD128"), intel }));
    const QString rx6800 = "AMD Radeon RX 6800/6800 XT / 6900 XT";
    const QString used = tree->root() + "/class/drm/card0/device/mem_info_vram_used";
    quint64 bytes = 0;
    {
        // The survey lasts until the end of this block, and what was learnt about the cards is
        // kept for that long.
        const platform::CardSurvey survey;
        const auto video = platform::openRegistryKey(videoKey);
        QStringList names;
        for (const QString &adapter : platform::registryChildGroups(*video)) {
            // The slash enters two levels in one call, and a single endGroup() leaves both.
            video->beginGroup(adapter + "/0000");
            names << platform::registryValue(*video, "DriverDesc").toString();
            // The values are not checked here; reading them gives the code a chance to describe
            // the cards again, which devices->asked would reveal.
            platform::registryValue(*video, "DriverVersion");
            platform::registryValue(*video, "HardwareInformation.qwMemorySize");
            video->endGroup();
        }
        QCOMPARE(names, QStringList({ rx6800, "Intel UHD Graphics 630" }));
        // A third card appears during the survey, and the next line must still count two.
        QVERIFY(tree->addCard(2, nouveau));
        QCOMPARE(platform::displayAdapters().size(), 2);
        // The count file changes from 13 to 1 gigabyte, and the new number must be seen even
        // though the cards are not described again.
        QVERIFY(testsupport::writeFile(used, "1073741824\n"));
        QVERIFY(platform::videoMemoryInUse(rx6800, bytes));
        QCOMPARE(bytes, quint64(1073741824));
    }
    // One entry for the whole survey: neither the registry reads, nor displayAdapters(), nor the
    // question about memory in use went back to the node.
    QCOMPARE(devices->asked, QStringList { "renderD128" });
    // With the survey over, the host is read afresh: the card added meanwhile is found, and the
    // AMD card's node is asked a second time.
    QCOMPARE(platform::displayAdapters().size(), 3);
    QCOMPARE(devices->asked, QStringList({ "renderD128", "renderD128" }));
}

QTEST_GUILESS_MAIN(tst_displayadapters)
#include "tst_displayadapters.moc"
