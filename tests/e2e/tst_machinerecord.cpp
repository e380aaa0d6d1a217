// The machine as the record describes it: the built program run headless on a renderer sandbox,
// with VEXA_SYSFS_ROOT at a tree of graphics cards in the kernel's layout, the system's PCI ID
// database, no NVIDIA library, and a PowerShell and a dxdiag of our own on the search path that
// note any start (there must be none).
#include "linux/sysfstree.h"
#include "renderersandbox.h"
#include "testsupport.h"
#include "virtualdisplay.h"

#include <QtTest>

using Cards = QVector<SysfsTree::Card>;
// Cards is a QVector of this type, and Qt makes a vector usable in a QVariant once its element
// type is declared. Without this, addColumn and QFETCH could not carry the Cards column.
Q_DECLARE_METATYPE(SysfsTree::Card)

namespace {

// Three minutes for one run of the program; a data row makes one run, so the limit holds per row,
// not for the whole test.
constexpr int runLimitMs = 180000;
// The driver version the rows expect for i915, amdgpu and nouveau cards. The test and the program
// run on the same host, so the release read here is the one the program finds.
const QString kernel = QSysInfo::kernelVersion();

// Carries no video memory attributes, which is why rows that end up with this card expect "0 GB".
const SysfsTree::Card intel = SysfsTree::card("0000:00:02.0", "0x8086", "0x3e92", "i915");

// An AMD card of 16 GB with `usedGB` in use.
SysfsTree::Card amd(int usedGB)
{
    // 17179869184 is 16 x 2^30 bytes. The cast to qint64 comes before the shift because the result
    // does not fit 32 bits: amd(13) writes 13958643712.
    return SysfsTree::card("0000:03:00.0", "0x1002", "0x73bf", "amdgpu",
        { { "mem_info_vram_total", "17179869184\n" },
            { "mem_info_vram_used", QByteArray::number(qint64(usedGB) << 30) + '\n' } });
}

// A record line of the console: "key: value".
QString consoleValue(const QByteArray &out, const QString &key)
{
    // MultilineOption lets ^ and $ match at each line of the output. The colon right after the
    // escaped key keeps "gpu" from matching the "gpuDriverVersion" line. The value may be empty.
    const QRegularExpression line(
        "^" + QRegularExpression::escape(key) + ": ([^\n]*)$", QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(out));
    return match.hasMatch() ? match.captured(1) : QStringLiteral("<none>");
}

} // namespace

// Each test, and each row of a data-driven one, goes the same way: makeSandbox builds a machine in
// a fresh temporary folder, the test adjusts the tree or the environment, runs the program once,
// and then compares its output, log and files. No state passes from one test to the next.
class tst_machinerecord : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void describesTheCard_data();
    void describesTheCard();
    void refusesABusyCard();
    void runsOnTheMachinesUsersHave_data();
    void runsOnTheMachinesUsersHave();
    void screensOfADesktop();

private:
    // A sandbox whose machine has these cards; the program's outside Windows tools are ours.
    bool makeSandbox(QTemporaryDir &root, RendererSandbox &sandbox, const Cards &cards);
    // Whether any of our PowerShell or dxdiag was started.
    QByteArray windowsToolStarts(const RendererSandbox &sandbox) const;
};

void tst_machinerecord::initTestCase()
{
    // Qt Test runs none of the other tests when initTestCase fails, so a missing program gives
    // this one message instead of a failure for each row.
    QVERIFY2(QFileInfo::exists(VEXA_PROGRAM_DIR "/VexaBenchmark"), "the program is not built");
}

// Must come before the run, since the program is steered through the environment set here. Callers
// may change that environment or add to the tree afterwards. False at the first step that fails.
// The caller owns the root folder and has to keep it until its last check, as QTemporaryDir
// deletes the contents when it is destroyed.
bool tst_machinerecord::makeSandbox(
    QTemporaryDir &root, RendererSandbox &sandbox, const Cards &cards)
{
    QString error;
    // An invalid temporary folder ends the condition before make is called, and the warning then
    // shows an empty text.
    if (!root.isValid() || !sandbox.make(root.path(), RendererSandbox::Options(), &error)) {
        qWarning() << error;
        return false;
    }
    const SysfsTree tree(sandbox.root() + "/sys");
    // Made even when the list is empty, so a machine without cards has an empty class/drm folder
    // and not a missing one.
    if (!QDir().mkpath(tree.root() + "/class/drm"))
        return false;
    // The position in the list is the number given to addCard, so the order in a row is part of
    // the machine it describes.
    for (int i = 0; i < cards.size(); ++i) {
        if (!tree.addCard(i, cards.at(i)))
            return false;
    }
    const QString bin = sandbox.root() + "/bin";
    for (const char *tool : { "powershell.exe", "dxdiag.exe" }) {
        const QString path = bin + '/' + tool;
        // The script appends its own path and arguments to the windows-tools file and prints 1, so
        // a start leaves a trace even if the program ignores the answer. The quotes keep a folder
        // name with spaces in one piece. The script needs the read permission as well as the
        // execute one, because the shell has to open it.
        if (!testsupport::writeFile(path,
                "#!/bin/sh\necho \"$0 $*\" >> '" + QFile::encodeName(sandbox.root())
                    + "/windows-tools'\necho 1\n")
            || !QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner))
            return false;
    }
    sandbox.environment.insert("VEXA_SYSFS_ROOT", tree.root());
    // Names a file that is not created, so an NVIDIA library installed on the host does not affect
    // the result.
    sandbox.environment.insert("VEXA_NVML_LIBRARY", sandbox.root() + "/no-libnvidia-ml.so.1");
    // A value inherited from the tester's environment would replace the system's database. The
    // Lunar Lake row sets its own after this call.
    sandbox.environment.remove("VEXA_PCI_IDS");
    // Our folder goes first so that our scripts win over tools of the same name; the rest of the
    // path stays for whatever else the run needs.
    sandbox.environment.insert("PATH", bin + ':' + sandbox.environment.value("PATH"));
    return QDir().mkpath(sandbox.root() + "/out");
}

// The file comes into being with the first start of either script, so a run that started none
// yields the empty array the callers compare with.
QByteArray tst_machinerecord::windowsToolStarts(const RendererSandbox &sandbox) const
{
    return testsupport::readFile(sandbox.root() + "/windows-tools");
}

void tst_machinerecord::describesTheCard_data()
{
    // The gpu column is the full text of the record: the card's name, a space and its memory in
    // whole GB.
    QTest::addColumn<Cards>("cards");
    QTest::addColumn<QString>("gpu");
    QTest::addColumn<QString>("driverVersion");
    QTest::addColumn<QString>("brand");

    QTest::newRow("Intel integrated")
        << Cards { intel } << "Intel UHD Graphics 630 0 GB" << kernel << "Intel";
    // The AMD card is second in the list and still the one expected, so the choice does not simply
    // fall on the first card.
    QTest::newRow("Intel and AMD: the AMD card")
        << Cards { intel, amd(2) } << "AMD Radeon RX 6800/6800 XT / 6900 XT 16 GB" << kernel
        << "AMD";
    QTest::newRow("NVIDIA on nouveau")
        << Cards { SysfsTree::card("0000:01:00.0", "0x10de", "0x1b80", "nouveau") }
        << "NVIDIA GeForce GTX 1080 0 GB" << kernel << "NVIDIA";
    // The vendor is found and the device is not: the brand is still "Intel", and only the device's
    // name becomes "Unknown GPU".
    QTest::newRow("IDs the database lacks")
        << Cards { SysfsTree::card("0000:00:02.0", "0x8086", "0xfffe", "i915") }
        << "Intel Unknown GPU 0 GB" << kernel << "Intel";
    // The leading space is meant: the name is empty, and the space and the size still follow it.
    QTest::newRow("no cards") << Cards {} << " 0 GB" << QString() << QString();
}

// Holds the same expected values against both the console and the result file, so the two cannot
// drift apart unnoticed.
void tst_machinerecord::describesTheCard()
{
    QFETCH(Cards, cards);
    QFETCH(QString, gpu);
    QFETCH(QString, driverVersion);
    QFETCH(QString, brand);

    // Declared before the sandbox, so it is destroyed after it and the folder outlasts the object
    // that works in it.
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox, cards));
    const QString out = sandbox.root() + "/out";
    const ProgramRun run = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs);
    QVERIFY2(run.endedWith(0), run.story().constData());

    QCOMPARE(consoleValue(run.out, "gpu"), gpu);
    QCOMPARE(consoleValue(run.out, "gpuDriverVersion"), driverVersion);
    QCOMPARE(consoleValue(run.out, "gpuDriverBrand"), brand);
    // No display: the record names no screen of Qt's stand-in.
    QCOMPARE(consoleValue(run.out, "screen"), QString("Screen 1: 0 X 0"));

    const QStringList files = QDir(out).entryList({ "VexaBenchmark_Result_*" }, QDir::Files);
    // Also guards files.first() below: a failed comparison leaves the function before an empty
    // list is read.
    QCOMPARE(files.size(), 1);
    const QJsonObject record
        = QJsonDocument::fromJson(testsupport::readFile(out + '/' + files.first())).object();
    QCOMPARE(record.value("gpu").toString(), gpu);
    QCOMPARE(record.value("gpuDriverVersion").toString(), driverVersion);
    QCOMPARE(record.value("gpuDriverBrand").toString(), brand);
    QCOMPARE(record.value("screen").toString(), QString("Screen 1: 0 X 0"));

    QCOMPARE(windowsToolStarts(sandbox), QByteArray());
    // The scripts record only starts that succeeded; the log also shows an attempt that failed.
    QVERIFY2(!run.err.contains("Excuting Program: powershell")
            && !run.err.contains("Failed to start process"),
        run.story().constData());
    // Expected although an executable dxdiag.exe lies on the search path, so the message does not
    // depend on whether one can be found.
    QVERIFY(run.err.contains("deviceLog not exist, dxdiag.exe is not available here"));
    // Nothing of the run (vexa_launcher, vexa_immerse, 7z) is left.
    QVERIFY(testsupport::processesBelow(sandbox.root()).isEmpty());
}

// 16 GB of which 13 GB are in use leave 3 GB: too little for the render, and the run says so
// before it unpacks anything.
void tst_machinerecord::refusesABusyCard()
{
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox, { amd(13) }));
    const ProgramRun run
        = sandbox.run({ "--silence", "--outputPath=" + sandbox.root() + "/out" }, runLimitMs);

    QVERIFY2(run.endedWith(1), run.story().constData());
    // The message is matched byte for byte; the three escaped bytes at its end are the warning
    // sign in UTF-8.
    QVERIFY2(run.err.contains("\nTest failed: The remaining video memory is less than4GB. Please "
                              "close some software first.\t\xe2\x9a\xa0\n"),
        run.story().constData());
    // The log counts the memory in use in MB and the rest in GB: 13 x 1024 = 13312, and 16 - 13 =
    // 3, which is below the limit of 4.
    QVERIFY2(run.err.contains("] Used GPU Memory 13312\n")
            && run.err.contains("] total : 16 Available : 3\n"),
        run.story().constData());
    // Compared whole, not searched: the opening line is all that may reach standard output, so no
    // part of a record was printed.
    QCOMPARE(run.out, QByteArray("Vexa Benchmark running...\n\n"));
    QVERIFY(QDir(sandbox.root() + "/out").isEmpty());
    QCOMPARE(windowsToolStarts(sandbox), QByteArray());
}

// The shapes of machines that were refused or misdescribed: each run passes its checks and the
// record names the machine's true card, with its size where the kernel tells it.
void tst_machinerecord::runsOnTheMachinesUsersHave_data()
{
    // The shape is a key that the test body turns into cards, files and environment. It has to be
    // spelled the same in both places, since an unmatched shape adds no card and raises no error.
    QTest::addColumn<QString>("shape");
    QTest::addColumn<QString>("gpu");
    QTest::addColumn<QString>("memory"); // the record's total memory
    QTest::addColumn<QString>("logged"); // a line the log must hold
    QTest::addColumn<QString>("cpu"); // the record's processor; empty: the host's own

    // Builds the log line for a card whose memory size is unknown. It takes the card's name as the
    // gpu column has it, without the size.
    const auto skipped = [](const QString &card) {
        return "The video memory of " + card
            + " is unknown: its memory in use is not counted and the video memory check is skipped";
    };
    const QString nvidia3070Ti = "NVIDIA Geforce RTX 3070 Ti Laptop GPU";
    // The integrated AMD chip reports 512 MB and the NVIDIA card reports nothing, yet the NVIDIA
    // card is expected: a known size does not decide the choice here.
    QTest::newRow("Ryzen 680M's carve-out beside an RTX 3070 Ti on nouveau")
        << "hybrid nouveau" << nvidia3070Ti + " 0 GB" << QString() << skipped(nvidia3070Ti)
        << QString();
    QTest::newRow("the same on NVIDIA's driver without its library")
        << "hybrid nvidia" << nvidia3070Ti + " 0 GB" << QString() << skipped(nvidia3070Ti)
        << QString();
    QTest::newRow("Tiger Lake laptop with an RTX 3060 on nouveau")
        << "tiger lake"
        << "NVIDIA GeForce RTX 3060 Mobile / Max-Q 0 GB" << QString()
        << skipped("NVIDIA GeForce RTX 3060 Mobile / Max-Q") << QString();
    QTest::newRow("UHD 770 and Arc A770, the Arc the boot display")
        << "arc desktop"
        << "Intel Arc A770 0 GB" << QString() << skipped("Intel Arc A770") << QString();
    // The tree gives a total of 4294967296 bytes, which is 4 GB, and no figure for memory in use;
    // the whole 4 GB then counts as available.
    QTest::newRow("RX 570 revision EF, named by AMD's table")
        << "rx 570"
        << "AMD Radeon RX 570 Series 4 GB" << QString() << "total : 4 Available : 4" << QString();
    QTest::newRow("Raspberry Pi 5")
        << "pi 5"
        << "Broadcom 2712 V3D 0 GB" << QString() << skipped("Broadcom 2712 V3D") << QString();
    QTest::newRow("virtio-gpu on an older kernel")
        << "virtio"
        << "Red Hat Virtio 1.0 GPU 0 GB" << QString() << skipped("Red Hat Virtio 1.0 GPU")
        << QString();
    // MemTotal is 32768000 kB, or 31.25 GB counted in 1024s, and the record is expected to say 32.
    // The estimate the log speaks of comes to 4000000 + 500000 + 12000000 = 16500000 kB.
    QTest::newRow("a kernel without MemAvailable")
        << "old meminfo"
        << "Intel UHD Graphics 630 0 GB"
        << "32"
        << "The kernel's memory report has no MemAvailable: available memory estimated as "
           "MemFree + Buffers + Cached"
        << QString();
    // The first card has 20 - 18 = 2 GB left and the second all of its 24. Both have the same
    // device ID, so only the revision tells their names apart.
    QTest::newRow("RX 7900 XT with 18 of its 20 GB in use beside an idle RX 7900 XTX")
        << "radeon pair"
        << "AMD Radeon RX 7900 XTX 24 GB" << QString() << "total : 24 Available : 24" << QString();
    // The processor column names each kind of core once, although the machine has four of each.
    QTest::newRow("RK3588: its display subsystem on card0, the Mali on card1")
        << "rk3588"
        << "Rockchip RK3588 MALI 0 GB" << QString() << skipped("Rockchip RK3588 MALI")
        << "Cortex-A55 + Cortex-A76";
    QTest::newRow("a server with only a BMC") << "bmc"
                                              << "ASPEED Graphics Family 0 GB" << QString()
                                              << skipped("ASPEED Graphics Family") << QString();
    QTest::newRow("Hyper-V generation 2") << "hyper-v"
                                          << "Microsoft Hyper-V Video 0 GB" << QString()
                                          << skipped("Microsoft Hyper-V Video") << QString();
    // The tree does hold a device here, but it counts as no card, so the record matches that of a
    // machine without any.
    QTest::newRow("WSL2 without NVIDIA's library: only vgem")
        << "vgem"
        << " 0 GB" << QString()
        << "No graphics card was found: no memory in use is counted and the video memory check "
           "is skipped"
        << QString();
    // The %1 stands for the database's path, which is known only once the sandbox exists; the test
    // body fills it in.
    QTest::newRow("Lunar Lake with an older pci.ids")
        << "lunar lake"
        << "Intel Unknown GPU 0 GB" << QString()
        << "Graphics card 0000:00:02.0: device 8086:64a0 is unknown to the PCI ID database "
           "%1; a newer pci.ids (update-pciids) names it"
        << QString();
    // This row is about the processor names; its card is just the plain Intel one.
    QTest::newRow("Jetson TX2 on NVIDIA's L4T kernel")
        << "jetson tx2"
        << "Intel UHD Graphics 630 0 GB" << QString() << skipped("Intel UHD Graphics 630")
        << "Cortex-A57 + Denver 2";
}

// A machine is put together in two steps. PCI cards go through the list given to makeSandbox;
// platform, virtio and VMBus devices are added to the finished tree. Files for processors, card
// names and memory follow, and all of it must be in place before the run.
void tst_machinerecord::runsOnTheMachinesUsersHave()
{
    QFETCH(QString, shape);
    QFETCH(QString, gpu);
    QFETCH(QString, memory);
    QFETCH(QString, logged);
    QFETCH(QString, cpu);

    Cards cards;
    // 536870912 bytes are 512 MB, half of them in use. Only the two hybrid shapes use this chip,
    // and they differ in nothing but the NVIDIA card's driver.
    SysfsTree::Card apu = SysfsTree::card("0000:c4:00.0", "0x1002", "0x1681", "amdgpu",
        { { "mem_info_vram_total", "536870912\n" }, { "mem_info_vram_used", "268435456\n" } });
    apu.bridge = "0000:00:08.1";
    if (shape == "hybrid nouveau")
        cards = { apu, SysfsTree::card("0000:01:00.0", "0x10de", "0x24a0", "nouveau") };
    else if (shape == "hybrid nvidia")
        cards = { apu, SysfsTree::card("0000:01:00.0", "0x10de", "0x24a0", "nvidia") };
    else if (shape == "tiger lake")
        cards = { SysfsTree::card(
                      "0000:00:02.0", "0x8086", "0x9a49", "i915", { { "boot_vga", "1\n" } }),
            SysfsTree::card("0000:01:00.0", "0x10de", "0x2520", "nouveau") };
    else if (shape == "arc desktop")
        cards = {
            SysfsTree::card("0000:00:02.0", "0x8086", "0xa780", "i915", { { "boot_vga", "0\n" } }),
            SysfsTree::card("0000:03:00.0", "0x8086", "0x56a0", "i915", { { "boot_vga", "1\n" } })
        };
    else if (shape == "rx 570")
        cards = { SysfsTree::card("0000:01:00.0", "0x1002", "0x67df", "amdgpu",
            { { "revision", "0xef\n" }, { "mem_info_vram_total", "4294967296\n" } }) };
    else if (shape == "old meminfo" || shape == "jetson tx2")
        cards = { intel };
    else if (shape == "radeon pair")
        cards = { SysfsTree::card("0000:03:00.0", "0x1002", "0x744c", "amdgpu",
                      { { "revision", "0xcc\n" },
                          { "mem_info_vram_total", QByteArray::number(qint64(20) << 30) + '\n' },
                          { "mem_info_vram_used", QByteArray::number(qint64(18) << 30) + '\n' } }),
            SysfsTree::card("0000:08:00.0", "0x1002", "0x744c", "amdgpu",
                { { "revision", "0xc8\n" },
                    { "mem_info_vram_total", QByteArray::number(qint64(24) << 30) + '\n' },
                    { "mem_info_vram_used", "0\n" } }) };
    else if (shape == "bmc")
        cards = { SysfsTree::card("0000:03:00.0", "0x1a03", "0x2000", "ast") };
    else if (shape == "lunar lake")
        cards = { SysfsTree::card("0000:00:02.0", "0x8086", "0x64a0", "xe") };

    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox, cards));
    // A second handle on the folder makeSandbox filled. Its own object is gone by now, but the
    // files remain, so devices can still be added.
    const SysfsTree tree(sandbox.root() + "/sys");
    if (shape == "pi 5") {
        // The explicit length keeps the closing NUL: 13 characters and one more make 14. Built
        // from the literal alone, the array would end before it.
        QVERIFY(
            tree.addPlatformCard(0, "1002000000.v3d", QByteArray("brcm,2712-v3d\0", 14), "v3d"));
        // Two strings, each ended by a NUL: 19 + 17 = 36 bytes. Without the length only the first
        // would be written. A change to either string has to change the number too.
        QVERIFY(tree.addPlatformCard(
            1, "axi:gpu", QByteArray("brcm,bcm2712d0-vc6\0brcm,bcm2712-vc6\0", 36), "vc4"));
    } else if (shape == "virtio") {
        QVERIFY(tree.addVirtioCard(0, "0000:00:01.0", 0));
    } else if (shape == "rk3588") {
        QVERIFY(tree.addPlatformCard(0, "display-subsystem",
            QByteArray("rockchip,display-subsystem\0", 27), "rockchip-drm"));
        // Only the Mali gets a render node; the display subsystem on card0 has none, and the row
        // expects the Mali to be chosen.
        QVERIFY(tree.addPlatformCard(1, "fb000000.gpu",
            QByteArray("rockchip,rk3588-mali\0arm,mali-valhall-csf\0", 42), "panthor",
            "renderD128"));
    } else if (shape == "hyper-v") {
        QVERIFY(tree.addVmbusCard(0, "5620e0c7-8062-4dce-aeb7-520c7ef76171", "hyperv_drm"));
    } else if (shape == "vgem") {
        QVERIFY(tree.addPlatformCard(0, "vgem", QByteArray(), QString(), "renderD128"));
    } else if (shape == "lunar lake") {
        // Debian 12's pci.ids knows Intel but not this device.
        const QString database = sandbox.root() + "/pci.ids";
        // Just the vendor's line and no device below it, which yields "Intel" together with
        // "Unknown GPU".
        QVERIFY(testsupport::writeFile(database, "8086  Intel Corporation\n"));
        sandbox.environment.insert("VEXA_PCI_IDS", database);
        logged = logged.arg(database);
    }
    // Rows with an empty processor column leave VEXA_PROC_ROOT unset here and do not check the
    // processor.
    if (!cpu.isEmpty()) {
        // The machine's processors as its kernel prints them, in a proc tree of their own.
        const auto arm = [](int number, const char *implementer, const char *variant,
                             const char *part, const char *modelName) {
            // One processor's block, closed by an empty line. A null modelName leaves out the
            // whole "model name" line, as in the RK3588 rows, so the core must then be told from
            // the implementer and part numbers.
            return "processor\t: " + QByteArray::number(number)
                + (modelName ? "\nmodel name\t: " + QByteArray(modelName) : QByteArray())
                + "\nBogoMIPS\t: 108.00\nCPU implementer\t: " + implementer
                + "\nCPU architecture: 8\nCPU variant\t: " + variant + "\nCPU part\t: " + part
                + "\nCPU revision\t: 1\n\n";
        };
        QByteArray cpuinfo;
        // The first four processors. On the Jetson, numbers 1 and 2 are of another implementer
        // than 0 and 3, so the kinds of core are interleaved and not in two neat groups.
        for (int i = 0; i < 4; ++i) {
            if (shape == "rk3588")
                cpuinfo += arm(i, "0x41", "0x2", "0xd05", nullptr);
            else if (shape == "jetson tx2")
                cpuinfo += i == 1 || i == 2
                    ? arm(i, "0x4e", "0x0", "0x003", "ARMv8 Processor rev 0 (v8l)")
                    : arm(i, "0x41", "0x1", "0xd07", "ARMv8 Processor rev 3 (v8l)");
            else
                cpuinfo += arm(i, "0x41", "0x4", "0xd0b", nullptr);
        }
        if (shape == "rk3588") {
            // Processors 4 to 7 are the second kind of core, which makes eight in all.
            for (int i = 4; i < 8; ++i)
                cpuinfo += arm(i, "0x41", "0x4", "0xd0b", nullptr);
        } else if (shape != "jetson tx2") {
            cpuinfo += "Revision\t: c04170\nModel\t\t: Raspberry Pi 5 Model B Rev 1.0\n";
        }
        QVERIFY(testsupport::writeFile(sandbox.root() + "/proc/cpuinfo", cpuinfo));
        sandbox.environment.insert("VEXA_PROC_ROOT", sandbox.root() + "/proc");
    }
    const QString table = sandbox.root() + "/amdgpu.ids";
    // A version line, then device, revision and name. Each row gets this table, so the names do
    // not depend on the one installed on the host.
    QVERIFY(testsupport::writeFile(table,
        "1.0.0\n67DF,\tEF,\tAMD Radeon RX 570 Series\n744C,\tC8,\tAMD Radeon RX 7900 XTX\n"
        "744C,\tCC,\tAMD Radeon RX 7900 XT\n"));
    sandbox.environment.insert("VEXA_AMDGPU_IDS", table);
    // The machine's memory is the row's, whatever the host running the test has free.
    const QString report = sandbox.root() + "/meminfo";
    // The two reports differ in the MemAvailable line, which the old kernel's lacks, and in
    // SwapCached, which only that one has; the estimate named in the log does not include it.
    QVERIFY(testsupport::writeFile(report,
        shape == "old meminfo"
            ? "MemTotal:       32768000 kB\nMemFree:         4000000 kB\nBuffers:          "
              "500000 kB\nCached:         12000000 kB\nSwapCached:            0 kB\n"
            : "MemTotal:       32768000 kB\nMemFree:         4000000 kB\nMemAvailable:   "
              "24000000 kB\nBuffers:          500000 kB\nCached:         12000000 kB\n"));
    sandbox.environment.insert("VEXA_MEMINFO_FILE", report);

    const QString out = sandbox.root() + "/out";
    const ProgramRun run = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs);
    QVERIFY2(run.endedWith(0), run.story().constData());
    QCOMPARE(consoleValue(run.out, "gpu"), gpu);
    // An empty column means that the row makes no claim about this value, not that the record
    // should be empty.
    if (!cpu.isEmpty())
        QCOMPARE(consoleValue(run.out, "cpu"), cpu);
    if (!memory.isEmpty())
        QCOMPARE(consoleValue(run.out, "memory"), memory);
    // The bracket and the line break pin both ends of the message, so "Available : 4" cannot be
    // satisfied by a longer number such as 40.
    QVERIFY2(run.err.contains(("] " + logged + '\n').toUtf8()), run.story().constData());
    const QStringList files = QDir(out).entryList({ "VexaBenchmark_Result_*" }, QDir::Files);
    QCOMPARE(files.size(), 1);
    const QJsonObject record
        = QJsonDocument::fromJson(testsupport::readFile(out + '/' + files.first())).object();
    QCOMPARE(record.value("gpu").toString(), gpu);
    QVERIFY(testsupport::processesBelow(sandbox.root()).isEmpty());
}

// On a desktop the record has the screen's own size (Xvfb's 1600 x 1200 at 96 dots per inch).
void tst_machinerecord::screensOfADesktop()
{
    VirtualDisplay display;
    // A host that cannot start the virtual display skips the test and does not fail it. The
    // display is declared first and so outlives the run that draws on it.
    if (!display.start())
        QSKIP(qPrintable(display.errorText()));
    QTemporaryDir root;
    RendererSandbox sandbox;
    QVERIFY(makeSandbox(root, sandbox, { intel }));
    // While this variable is set, Qt takes its platform from it and not from the desktop. It has
    // to go for DISPLAY to have an effect.
    sandbox.environment.remove("QT_QPA_PLATFORM");
    sandbox.environment.insert("DISPLAY", display.name());
    const ProgramRun run
        = sandbox.run({ "--silence", "--outputPath=" + sandbox.root() + "/out" }, runLimitMs);
    QVERIFY2(run.endedWith(0), run.story().constData());
    QCOMPARE(consoleValue(run.out, "screen"), QString("Screen 1: 1600 X 1200"));
}

// The test process itself needs no display: the program under test is a process of its own with
// its own environment.
QTEST_GUILESS_MAIN(tst_machinerecord)
#include "tst_machinerecord.moc"
