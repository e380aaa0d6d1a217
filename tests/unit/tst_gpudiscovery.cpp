/*
 * Runs the graphics card probe, whole or one source of it, on a machine made up for each row: a
 * temporary folder holds the registry file, the sysfs tree and a bin folder for the search path,
 * and environment variables lead the probe there and to a fake NVIDIA library. init() builds this
 * and starts the log capture, a slot adds its cards, reports or faults and calls the
 * displaysystemrelatedinfo instance, and cleanup() takes it down. Results are judged by the
 * records returned and by the lines logged. Environment variables outlive a row, so init() or the
 * slot has to reset them.
 */
#include "linux/drmstandin.h"
#include "linux/sysfstree.h"
#include "logcapture.h"
#include "probe/displaysystemrelatedinfo.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// getGPUInfo() logs this rule in the same entry, right after the card report. With no card the
// report is empty and the entry is the rule alone, as nothingFound() expects.
const QString hyphens = QString(96, QLatin1Char('-'));

QString fixture(const char *name)
{
    return QStringLiteral(VEXA_FIXTURES_DIR "/gpu/") + QLatin1String(name);
}

QString helperLibrary(const char *name)
{
    return QStringLiteral(VEXA_TEST_HELPERS_DIR "/") + QLatin1String(name);
}

// sysfs attributes of one DRM card's device: name -> content; "vendor", "device" and "class"
// (a display controller when absent) among them.
using Attributes = QMap<QString, QByteArray>;
using Cards = QVector<SysfsTree::Card>;
using Nodes = QMap<QString, DrmStandIn::Answer>;

// Logged once by each dxdiag step that finds no deviceinfo.txt, whether or not a dxdiag.exe is on
// the search path; compared as a whole, so its spelling counts.
const QString notAvailable = QStringLiteral(
    "deviceLog not exist, dxdiag.exe is not available here, skip get gpu from dxdiag");

QStringList describe(const QList<GPUInfo> &cards)
{
    QStringList described;
    for (const GPUInfo &card : cards)
        described << QStringLiteral("%1 | %2 GB | %3")
                         .arg(card.name)
                         .arg(card.vram)
                         .arg(card.driverVersion);
    return described;
}

} // namespace

// Qt works out QVector<SysfsTree::Card> and QMap<QString, QByteArray> by itself once the element
// types are known. Nodes, whose Answer is not declared, needs a line of its own, and through the
// alias: the comma of the bare QMap type would split the macro's argument.
Q_DECLARE_METATYPE(SysfsTree::Card)
Q_DECLARE_METATYPE(Nodes)

class tst_gpudiscovery : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void cardsFromAllFourSources();
    void existingReportIsRead();
    void noReportHere_data();
    void noReportHere();
    void nvidiaLibrary_data();
    void nvidiaLibrary();
    void amdDevices_data();
    void amdDevices();
    void nothingFound();
    void theMachinesCard_data();
    void theMachinesCard();
    void devicesOlderDatabasesLack_data();
    void devicesOlderDatabasesLack();

private:
    void writeCard(const QString &card, const Attributes &attributes);
    void writeFakeDxdiag(const QString &report);
    int dxdiagRuns() const;
    int count(const QString &line) const;

    QScopedPointer<QTemporaryDir> sandbox;
    QScopedPointer<LogCapture> log;
    // PATH as it was before init() put the sandbox's bin in front; without putting it back it
    // would grow by one dead folder per row.
    QByteArray savedPath;
    QString reportFolder;
};

void tst_gpudiscovery::init()
{
    sandbox.reset(new QTemporaryDir);
    QVERIFY(sandbox->isValid());
    const QString root = sandbox->path();
    reportFolder = root + QStringLiteral("/Vexa Render");
    QVERIFY(QDir().mkpath(reportFolder));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/bin")));
    QVERIFY(QDir().mkpath(root + QStringLiteral("/registry")));
    // A copy, so that a slot can delete the registry file to play a machine without one and leave
    // the fixture whole.
    QVERIFY(QFile::copy(fixture("HKEY_LOCAL_MACHINE.reg"),
        root + QStringLiteral("/registry/HKEY_LOCAL_MACHINE.reg")));

    qputenv("VEXA_REGISTRY_DIR", QFile::encodeName(root + QStringLiteral("/registry")));
    // The sys folder is not created here: a row that writes no card leaves the probe with a root
    // that does not exist.
    qputenv("VEXA_SYSFS_ROOT", QFile::encodeName(root + QStringLiteral("/sys")));
    qputenv("VEXA_NVML_LIBRARY", QFile::encodeName(helperLibrary("libfakenvml.so")));
    // nvidiaLibrary() sets one of these for a row and leaves it set; clearing them here keeps it
    // from the next row.
    for (const char *name : { "FAKE_NVML_COUNT", "FAKE_NVML_NAME", "FAKE_NVML_MEMORY_BYTES",
             "FAKE_NVML_DRIVER", "FAKE_NVML_FAIL", "FAKE_NVML_DEVICES" })
        qunsetenv(name);
    savedPath = qgetenv("PATH");
    // In front of the old search path, so a dxdiag.exe in the sandbox is found before another one;
    // the colon in the literal parts the two.
    qputenv("PATH", QFile::encodeName(root + QStringLiteral("/bin:")) + savedPath);
    log.reset(new LogCapture);
}

void tst_gpudiscovery::cleanup()
{
    log.reset();
    qputenv("PATH", savedPath);
    sandbox.reset();
}

void tst_gpudiscovery::writeCard(const QString &card, const Attributes &attributes)
{
    // take() below removes vendor, device and class from the map; what is left becomes plain
    // files, and the caller's map stays whole.
    Attributes files = attributes;
    SysfsTree::Card made;
    // cardN gets bus N + 1: card0 becomes 0000:01:00.0 and card2 0000:03:00.0, so the cards of one
    // row have different addresses. The number is written in decimal, which is the same in
    // hexadecimal up to card8.
    made.address
        = QStringLiteral("0000:%1:00.0").arg(card.midRef(4).toInt() + 1, 2, 10, QLatin1Char('0'));
    made.vendor = files.take(QStringLiteral("vendor"));
    made.device = files.take(QStringLiteral("device"));
    // Asked first, as take() of a missing key gives an empty text that would wipe out the default
    // class.
    if (files.contains(QStringLiteral("class")))
        made.deviceClass = files.take(QStringLiteral("class"));
    // Just Intel is told apart: another vendor, even 0x10de or junk, gets amdgpu, so in
    // amdDevices() it is the vendor number that has to keep such a device out.
    made.driver
        = made.vendor.startsWith("0x8086") ? QStringLiteral("i915") : QStringLiteral("amdgpu");
    made.files = files;
    // A failed check leaves this helper only: the row is marked as failed, but the calling slot
    // goes on.
    QVERIFY(
        SysfsTree(sandbox->path() + QStringLiteral("/sys")).addCard(card.midRef(4).toInt(), made));
}

// A "dxdiag.exe" first on the search path that would write the given report (or nothing, for
// an empty path) to its second argument and notes each run.
void tst_gpudiscovery::writeFakeDxdiag(const QString &report)
{
    const QString program = sandbox->path() + QStringLiteral("/bin/dxdiag.exe");
    // The arguments are quoted in the script because the report folder has a blank in its name.
    // The first one is noted on each run, one line per run, for dxdiagRuns() to count.
    QString script
        = QStringLiteral("#!/bin/sh\necho \"$1\" >> '%1/dxdiag-runs'\n").arg(sandbox->path());
    if (!report.isEmpty())
        script += QStringLiteral("cp '%1' \"$2\"\n").arg(report);
    QVERIFY(testsupport::writeFile(program, script.toUtf8()));
    QVERIFY(QFile::setPermissions(
        program, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
}

int tst_gpudiscovery::dxdiagRuns() const
{
    const QByteArray runs = testsupport::readFile(sandbox->path() + QStringLiteral("/dxdiag-runs"));
    return runs.count('\n');
}

// How often a line was logged. The log ends every line with one line feed, so a line that
// brings its own reaches the log's sinks without it.
int tst_gpudiscovery::count(const QString &line) const
{
    // Matches whole entries, not parts: a text that ends in a colon and a blank is found only when
    // no reason follows it.
    return log->lines().count(line.endsWith(QLatin1Char('\n')) ? line.chopped(1) : line);
}

// The sources add to one list in turn: the registry, the NVIDIA library, the DRM devices and the
// dxdiag report. The report text expected below shows that order, and the largest card of the list
// is the result.
void tst_gpudiscovery::cardsFromAllFourSources()
{
    writeCard(QStringLiteral("card0"),
        { { "vendor", "0x8086\n" }, { "device", "0x3e92\n" }, { "boot_vga", "1\n" } });
    // 25753026560 bytes are 23.98 GB and round up to 24. The log gives the numbers in decimal:
    // 0x744c as 29772 and 0xc8 as 200.
    writeCard(QStringLiteral("card1"),
        { { "vendor", "0x1002\n" }, { "device", "0x744c\n" }, { "revision", "0xc8\n" },
            { "boot_vga", "0\n" }, { "mem_info_vram_total", "25753026560\n" },
            { "product_name", "AMD Radeon RX 7900 XTX\n" } });
    // A connector and names that only look like cards are no cards.
    for (const char *name : { "card1-DP-1", "card", "card1234567" })
        QVERIFY(testsupport::writeFile(
            sandbox->path() + "/sys/class/drm/" + name + "/device/vendor", "0x1002\n"));
    // A size that is no number counts as 0 GB, and an empty product name falls back to a name
    // found by the device number, which covers several models.
    writeCard(QStringLiteral("card2"),
        { { "vendor", "0x1002\n" }, { "device", "0x73bf\n" }, { "mem_info_vram_total", "lots\n" },
            { "product_name", "" } });
    // Both AMD devices take their driver version from this file; without it the kernel's version
    // is used, as amdDevices() expects.
    QVERIFY(testsupport::writeFile(
        sandbox->path() + QStringLiteral("/sys/module/amdgpu/version"), "3.57.0\n"));
    QVERIFY(QFile::copy(
        fixture("dxdiag_section_last.txt"), reportFolder + QStringLiteral("/deviceinfo.txt")));
    // Would write a different report from the one in place, so a run would show in the cards as
    // well as in dxdiagRuns().
    writeFakeDxdiag(fixture("dxdiag_two_devices.txt"));

    GPUInfo gpu;
    gpu.name = QStringLiteral("left from before");
    displaysystemrelatedinfo::instance()->getGPUInfo(gpu, reportFolder);

    // GPU 5 and GPU 7 of the report below both have 24 GB; the first listed wins, hence version
    // 3.57.0 and not 31.0.21001.45002.
    QCOMPARE(gpu.name, QStringLiteral("AMD Radeon RX 7900 XTX"));
    QCOMPARE(gpu.vram, 24);
    QCOMPARE(gpu.driverVersion, QStringLiteral("3.57.0"));
    // The winning record came without a brand: it is read from the name, which the next check sees
    // logged once.
    QCOMPARE(gpu.driverBrand, QStringLiteral("AMD"));
    QCOMPARE(
        count(QStringLiteral("Not Found GPU Brand Directly, Get GPU Brand From GPU Name...")), 1);

    // An adapter instance without a size is a card of 0 GB; one with an empty Video subkey only
    // is none.
    const QString report
        = QStringLiteral("Find 9 GPU Cards:\n"
                         "GPU 0: Intel(R) UHD Graphics 630 1 GB 31.0.101.2111\n"
                         "GPU 1: Microsoft Basic Display Adapter 0 GB 10.0.22621.1\n"
                         "GPU 2: Unknown GPU 0 GB \n"
                         "GPU 3: Parsec Virtual Display Adapter 0 GB \n"
                         "GPU 4: NVIDIA GeForce RTX 4080 16 GB 550.54\n"
                         "GPU 5: AMD Radeon RX 7900 XTX 24 GB 3.57.0\n"
                         "GPU 6: AMD Radeon RX 6800/6800 XT / 6900 XT 0 GB 3.57.0\n"
                         "GPU 7: AMD Radeon RX 7900 XTX 24 GB 31.0.21001.45002\n"
                         "GPU 8: Microsoft Basic Render Driver 0 GB 10.0.22621.1\n"
                         "\n");
    QCOMPARE(count(report + hyphens), 1);

    // Each source says what it found, once per call.
    const QStringList once = {
        "getGPUInfoFromRegedit: CHECKING GPU Info about Name, Version and VRAM......\n",
        "\nGPUName: Intel(R) UHD Graphics 630\nGPUDriverVersion: 31.0.101.2111\nvram: 1GB",
        "NVAPI start",
        "GPU name: NVIDIA GeForce RTX 4080",
        "GPU memory in kb: 16769024",
        "Driver: 550.54",
        "AGS Library initialized: v6.0.1",
        "Radeon Software Version: 3.57.0",
        "Driver Version: 3.57.0",
        "n---------- Device 0 [primary], Intel UHD Graphics 630",
        "Vendor id:   32902 INTEL",
        "n---------- Device 1, AMD Radeon RX 7900 XTX",
        "Device id:   29772",
        "Revision id: 200",
        "Find AMD GPU: AMD Radeon RX 7900 XTX driver version: 3.57.0 video ram: 24GB",
        "n---------- Device 2, AMD Radeon RX 6800/6800 XT / 6900 XT",
        "getGPUInfoFromRegedit: no qwMemorySize in regedit, searching dxdiag......\n",
        "deviceLog path " + reportFolder + "/deviceinfo.txt",
        "parsing deviceLog...",
        "\nGPUName: Microsoft Basic Render Driver\nGPUDriverVersion: 10.0.22621.1\nvram: 0GB",
        "\nGPUName: Microsoft Basic Display Adapter\nGPUDriverVersion: 10.0.22621.1\nvram: 0GB",
        "parsing done",
    };
    // Whole entries are compared, so the texts have to be kept letter for letter, odd ones such as
    // the n before the hyphens included.
    for (const QString &line : once)
        QVERIFY2(count(line) == 1, qPrintable(line));
    QCOMPARE(count(QStringLiteral("Vendor id:   4098 AMD")), 2);
    QCOMPARE(count(QStringLiteral("APU : false")), 3);
    QCOMPARE(log->lines().filter(QStringLiteral("\nGPUName: ")).size(), 6);
    QVERIFY(!log->contains(QStringLiteral("NVAPI error ")));
    QVERIFY(!log->contains(QStringLiteral("Read from the Video subkey")));
    QVERIFY(!log->contains(QStringLiteral("generating")));
    QCOMPARE(dxdiagRuns(), 0);
}

void tst_gpudiscovery::existingReportIsRead()
{
    // A report left by dxdiag.exe, in the folder given the way the registry holds it.
    QVERIFY(QFile::copy(
        fixture("dxdiag_two_devices.txt"), reportFolder + QStringLiteral("/deviceinfo.txt")));
    // Backslashes as in a Windows path; the probe has to turn them round to find the folder, and
    // logs the path with slashes.
    const QString folder = QString(reportFolder).replace(QLatin1Char('/'), QLatin1Char('\\'));
    writeFakeDxdiag(fixture("dxdiag_section_last.txt"));

    // Both counts follow the number of the call: the report is read again each time, with no
    // result kept from the first call.
    for (int call = 1; call <= 2; ++call) {
        GPUInfo gpu;
        displaysystemrelatedinfo::instance()->getGPUInfo(gpu, folder);
        QCOMPARE(count(QStringLiteral("deviceLog path ") + reportFolder
                     + QStringLiteral("/deviceinfo.txt")),
            call);
        QCOMPARE(count(QStringLiteral("parsing done")), call);
        // The report's NVIDIA card and the registry's integrated card; the one found first wins
        // a tie.
        QCOMPARE(gpu.name, QStringLiteral("NVIDIA GeForce RTX 4080"));
        QCOMPARE(gpu.vram, 16);
        QCOMPARE(gpu.driverBrand, QStringLiteral("NVIDIA"));
    }
    QVERIFY(log->contains(QStringLiteral("GPU 5: NVIDIA GeForce RTX 3080 10 GB 31.0.15.3141\n")));
    // The report is unchanged: the fake dxdiag.exe, had it run, would have put the other fixture
    // in its place.
    QCOMPARE(testsupport::readFile(reportFolder + QStringLiteral("/deviceinfo.txt")),
        testsupport::readFile(fixture("dxdiag_two_devices.txt")));
    QCOMPARE(dxdiagRuns(), 0);
    QCOMPARE(count(notAvailable), 0);
}

// Without a report the step says so and goes on; no dxdiag.exe is started here, not even one
// on the search path, and every call looks again.
void tst_gpudiscovery::noReportHere_data()
{
    QTest::addColumn<bool>("programPresent");
    QTest::newRow("no dxdiag.exe on the search path") << false;
    QTest::newRow("a dxdiag.exe on the search path") << true;
}

void tst_gpudiscovery::noReportHere()
{
    QFETCH(bool, programPresent);
    if (programPresent)
        writeFakeDxdiag(fixture("dxdiag_two_devices.txt"));
    QList<GPUInfo> cards;
    for (int call = 1; call <= 2; ++call) {
        // Asks this one source directly, so that cards stays empty unless a report was read.
        displaysystemrelatedinfo::instance()->getGPUInfoFromDxdiag(cards, reportFolder);
        QCOMPARE(count(notAvailable), call);
    }
    QCOMPARE(dxdiagRuns(), 0);
    QVERIFY(cards.isEmpty());
    QVERIFY(!log->contains(QStringLiteral("generating")));
    QVERIFY(!log->contains(QStringLiteral("Excuting Program")));
    QVERIFY(!log->contains(QStringLiteral("parsing deviceLog...")));
}

void tst_gpudiscovery::nvidiaLibrary_data()
{
    QTest::addColumn<QString>("library");
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QStringList>("cards");

    const QString fake = helperLibrary("libfakenvml.so");
    const QStringList none;
    QTest::newRow("no library") << "libvexa-absent-nvml.so.1" << QByteArray() << QByteArray()
                                << "NVAPI error NvAPI_Initialize: " << none;
    QTest::newRow("a file that is no library")
        << fixture("dxdiag_two_devices.txt") << QByteArray() << QByteArray()
        << "NVAPI error NvAPI_Initialize: " << none;
    QTest::newRow("library without the device calls")
        << helperLibrary("libpartialnvml.so") << QByteArray() << QByteArray()
        << "NVAPI error NvAPI_Initialize: no entry point nvmlDeviceGetCount_v2" << none;
    QTest::newRow("library that cannot start")
        << fake << QByteArray("FAKE_NVML_FAIL") << QByteArray("nvmlInit_v2")
        << "NVAPI error NvAPI_Initialize: GPU is lost" << none;
    // The call itself works and reports 0 cards, which is treated as a failure, hence the odd
    // pairing of error and Success.
    QTest::newRow("no NVIDIA card") << fake << QByteArray("FAKE_NVML_COUNT") << QByteArray("0")
                                    << "NVAPI error NvAPI_EnumPhysicalGPUs: Success" << none;
    QTest::newRow("device count fails")
        << fake << QByteArray("FAKE_NVML_FAIL") << QByteArray("nvmlDeviceGetCount_v2")
        << "NVAPI error NvAPI_EnumPhysicalGPUs: GPU is lost" << none;
    // A failure of the name, the memory or the driver version leaves the list empty: a record is
    // added complete or not at all.
    QTest::newRow("name fails") << fake << QByteArray("FAKE_NVML_FAIL")
                                << QByteArray("nvmlDeviceGetName")
                                << "NVAPI error NvAPI_GPU_GetFullName: GPU is lost" << none;
    QTest::newRow("memory fails") << fake << QByteArray("FAKE_NVML_FAIL")
                                  << QByteArray("nvmlDeviceGetMemoryInfo")
                                  << "NVAPI error NvAPI_GPU_GetMemoryInfo: GPU is lost" << none;
    QTest::newRow("driver version fails")
        << fake << QByteArray("FAKE_NVML_FAIL") << QByteArray("nvmlSystemGetDriverVersion")
        << "NVAPI error NvAPI_SYS_GetDriverAndBranchVersion: GPU is lost" << none;
    QTest::newRow("driver version that is no number")
        << fake << QByteArray("FAKE_NVML_DRIVER") << QByteArray("banana")
        << "NVAPI error NvAPI_SYS_GetDriverAndBranchVersion: Unreadable driver version" << none;
    // 104 is cut to its first two digits. Added whole to 535 * 100 it would read as 536.04.
    QTest::newRow("three-digit minor keeps two digits")
        << fake << QByteArray("FAKE_NVML_DRIVER") << QByteArray("535.104.05") << "Driver: 535.10"
        << QStringList { "NVIDIA GeForce RTX 4080 | 16 GB | 535.10" };
    // The minor is read as the number 5 and written with two digits, so 390.5 becomes 390.05 and
    // not 390.50.
    QTest::newRow("one-digit minor")
        << fake << QByteArray("FAKE_NVML_DRIVER") << QByteArray("390.5") << "Driver: 390.05"
        << QStringList { "NVIDIA GeForce RTX 4080 | 16 GB | 390.05" };
    QTest::newRow("memory of exactly 8 GB")
        << fake << QByteArray("FAKE_NVML_MEMORY_BYTES") << QByteArray("8589934592")
        << "GPU memory in kb: 8388608" << QStringList { "NVIDIA GeForce RTX 4080 | 8 GB | 550.54" };
    QTest::newRow("name longer than the driver's text")
        << fake << QByteArray("FAKE_NVML_NAME") << QByteArray(200, 'G')
        << "GPU name: " + QString(63, QLatin1Char('G'))
        << QStringList { QString(63, QLatin1Char('G')) + " | 16 GB | 550.54" };
}

void tst_gpudiscovery::nvidiaLibrary()
{
    QFETCH(QString, library);
    QFETCH(QByteArray, variable);
    QFETCH(QByteArray, value);
    QFETCH(QString, logged);
    QFETCH(QStringList, cards);
    qputenv("VEXA_NVML_LIBRARY", QFile::encodeName(library));
    if (!variable.isEmpty())
        qputenv(variable.constData(), value);

    QList<GPUInfo> list;
    displaysystemrelatedinfo::instance()->getGPUInfoFromNvapi(list);
    QCOMPARE(count(QStringLiteral("NVAPI start")), 1);
    QVERIFY2(count(logged) == 1, qPrintable(log->lines().join(QLatin1Char('|'))));
    // A row that expects no card expects exactly one error: the probe stops at the first failure
    // instead of trying the next call.
    QCOMPARE(log->lines().filter(QStringLiteral("NVAPI error ")).size(), cards.isEmpty() ? 1 : 0);
    QCOMPARE(describe(list), cards);

    // A card that the list already holds, under a part of its name, is not added again.
    if (!cards.isEmpty()) {
        GPUInfo older;
        // mid(7) drops NVIDIA and its blank, so the list holds geforce rtx 4080 in lower case; the
        // library's full name contains it and counts as the same card.
        older.name = list.first().name.mid(7).toLower();
        list = { older };
        displaysystemrelatedinfo::instance()->getGPUInfoFromNvapi(list);
        QCOMPARE(list.size(), 1);
    }
}

void tst_gpudiscovery::amdDevices_data()
{
    QTest::addColumn<Attributes>("attributes");
    QTest::addColumn<QString>("logged");
    QTest::addColumn<QStringList>("cards");

    // No row writes the amdgpu module's version file, so the kernel's version is the driver
    // version expected.
    const QString kernel = QSysInfo::kernelVersion();
    QTest::newRow("no AMD device")
        << Attributes { { "vendor", "0x10de\n" } } << "Failed to initialize AGS Library\n"
        << QStringList();
    QTest::newRow("vendor that is junk")
        << Attributes { { "vendor", "\x01\xFFgarbage" } } << "Failed to initialize AGS Library\n"
        << QStringList();
    QTest::newRow("empty vendor") << Attributes { { "vendor", "" } }
                                  << "Failed to initialize AGS Library\n"
                                  << QStringList();
    QTest::newRow("AMD device whose other files are empty")
        << Attributes { { "vendor", "0x1002" }, { "device", "" }, { "revision", "" },
               { "mem_info_vram_total", "" }, { "product_name", "" } }
        << "Find AMD GPU: AMD Unknown GPU driver version: " + kernel + " video ram: 0GB"
        << QStringList { "AMD Unknown GPU | 0 GB | " + kernel };
    // Junk is read as nothing: 0xzzzz as device 0 and the negative size as 0 GB, not as a huge
    // unsigned number. The tab and the control character leave plain blanks in the name, and AMD
    // is put in front as the name lacks it.
    QTest::newRow("AMD device with junk files") << Attributes {
        { "vendor", "0x1002\n" }, { "device", "0xzzzz" }, { "revision", "-1" },
        { "mem_info_vram_total", "-8589934592" }, { "product_name", "Radeon\tPRO\x01 W7900\n" }
    } << "Device id:   0" << QStringList { "AMD Radeon PRO W7900 | 0 GB | " + kernel };
    // The class given here replaces SysfsTree's default of a display controller; AMD's vendor
    // number is not enough without it.
    QTest::newRow("AMD device of another class") << Attributes {
        { "vendor", "0x1002\n" }, { "device", "0xab28\n" }, { "class", "0x040300\n" }
    } << "Failed to initialize AGS Library\n" << QStringList();
    QTest::newRow("one byte over 8 GB") << Attributes {
        { "vendor", "0x1002\n" }, { "device", "0x73ff\n" },
        { "mem_info_vram_total", "8589934593\n" }, { "product_name", "AMD Radeon RX 6600\n" }
    } << "Device id:   29695" << QStringList { "AMD Radeon RX 6600 | 9 GB | " + kernel };
}

void tst_gpudiscovery::amdDevices()
{
    QFETCH(Attributes, attributes);
    QFETCH(QString, logged);
    QFETCH(QStringList, cards);
    writeCard(QStringLiteral("card0"), attributes);

    QList<GPUInfo> list;
    displaysystemrelatedinfo::instance()->getGPUInfoFromAgs(list);
    QVERIFY2(count(logged) == 1, qPrintable(log->lines().join(QLatin1Char('|'))));
    QCOMPARE(describe(list), cards);
    QVERIFY(!log->contains(QStringLiteral("Failed to cleanup AGS Library")));
}

void tst_gpudiscovery::nothingFound()
{
    // This machine's own answers: an empty registry, no NVIDIA library, no AMD device, no report.
    QVERIFY(QFile::remove(sandbox->path() + QStringLiteral("/registry/HKEY_LOCAL_MACHINE.reg")));
    qputenv("VEXA_NVML_LIBRARY", QFile::encodeName(sandbox->path() + QStringLiteral("/none.so")));

    GPUInfo gpu;
    // Old values in the record must not survive as a result when nothing is found.
    gpu.name = QStringLiteral("left from before");
    gpu.vram = 3;
    displaysystemrelatedinfo::instance()->getGPUInfo(gpu, reportFolder);
    QCOMPARE(gpu.name, QString());
    QCOMPARE(gpu.vram, 0);
    QCOMPARE(gpu.driverBrand, QString());
    QCOMPARE(count(hyphens), 1);
    QCOMPARE(count(QStringLiteral("NVAPI error NvAPI_Initialize: ")), 1);
    QCOMPARE(count(QStringLiteral("Failed to initialize AGS Library\n")), 1);
    QVERIFY(!log->contains(QStringLiteral("Not Found GPU Brand Directly")));
}

// The machine's card on the shapes of machines users have, hybrid laptops first: the whole probe
// on a sysfs tree and render nodes that answer as the kernel's drivers do.
void tst_gpudiscovery::theMachinesCard_data()
{
    QTest::addColumn<Cards>("cards");
    QTest::addColumn<Nodes>("nodes");
    // "none", "fake", "elsewhere" (another address), or the cards of FAKE_NVML_DEVICES
    QTest::addColumn<QByteArray>("nvml");
    QTest::addColumn<QString>("boards"); // cards off the PCI bus, by the machine they are of
    QTest::addColumn<QString>("chosen"); // "name vram GB"
    QTest::addColumn<bool>("judged"); // whether its memory in use is counted
    QTest::addColumn<float>("usedMB"); // the memory in use counted

    const auto card = [](const char *address, const char *vendor, const char *device,
                          const char *driver, const QMap<QString, QByteArray> &files = {},
                          const char *node = "") {
        SysfsTree::Card made
            = SysfsTree::card(QLatin1String(address), vendor, device, QLatin1String(driver), files);
        made.renderNode = QLatin1String(node);
        return made;
    };
    // amdgpuFlags of 1 marks the processor's own graphics; dgpu further down leaves the flags
    // unset and counts as a card of its own.
    DrmStandIn::Answer apu;
    apu.amdgpu = true;
    apu.amdgpuFlags = 1;
    DrmStandIn::Answer b580;
    // Pairs of region kind and size: of 32 GB in region 0 and 12 GB in region 1 the card's size is
    // the 12, as the B580 row expects, so region 0 is not counted.
    b580.xeRegions = DrmStandIn::xeReply({ { 0, quint64(32) << 30 }, { 1, quint64(12) << 30 } });

    // 536870912 bytes are 512 MB and round up to 1 GB; 268435456 in use are 256 MB.
    const SysfsTree::Card radeon680m = card("0000:c4:00.0", "0x1002", "0x1681", "amdgpu",
        { { "mem_info_vram_total", "536870912\n" }, { "mem_info_vram_used", "268435456\n" },
            { "boot_vga", "1\n" } },
        "renderD128");
    const SysfsTree::Card rtx3070TiNouveau
        = card("0000:01:00.0", "0x10de", "0x24a0", "nouveau", {}, "renderD129");
    const SysfsTree::Card rtx3070TiNvidia
        = card("0000:01:00.0", "0x10de", "0x24a0", "nvidia", {}, "renderD129");
    // 0 GB is the unknown size, and still it wins over the 1 GB of the integrated card; its memory
    // in use then cannot be judged.
    const QString laptop3070Ti = "NVIDIA Geforce RTX 3070 Ti Laptop GPU 0 GB";

    QTest::newRow("Ryzen 680M (512 MB carve-out) beside an RTX 3070 Ti on nouveau")
        << Cards { radeon680m, rtx3070TiNouveau } << Nodes { { "renderD128", apu } }
        << QByteArray("none") << QString() << laptop3070Ti << false << 0.0f;
    QTest::newRow("the same on NVIDIA's driver without its library")
        << Cards { radeon680m, rtx3070TiNvidia } << Nodes { { "renderD128", apu } }
        << QByteArray("none") << QString() << laptop3070Ti << false << 0.0f;
    QTest::newRow("Ryzen 7000 iGPU beside an Arc B580 on xe")
        << Cards { card("0000:0e:00.0", "0x1002", "0x164e", "amdgpu",
                       { { "mem_info_vram_total", "536870912\n" }, { "boot_vga", "1\n" } },
                       "renderD128"),
               card("0000:03:00.0", "0x8086", "0xe20b", "xe", {}, "renderD129") }
        << Nodes { { "renderD128", apu }, { "renderD129", b580 } } << QByteArray("none")
        << QString() << "Intel Unknown GPU 12 GB" << true << 0.0f;
    QTest::newRow("UHD 770 and Arc A770 of unknown size, the Arc the boot display")
        << Cards { card("0000:00:02.0", "0x8086", "0xa780", "i915", { { "boot_vga", "0\n" } }),
               card("0000:03:00.0", "0x8086", "0x56a0", "i915", { { "boot_vga", "1\n" } }) }
        << Nodes {} << QByteArray("none") << QString() << "Intel Arc A770 0 GB" << false << 0.0f;
    QTest::newRow("Tiger Lake laptop with an RTX 3060 on nouveau")
        << Cards { card("0000:00:02.0", "0x8086", "0x9a49", "i915", { { "boot_vga", "1\n" } }),
               card("0000:01:00.0", "0x10de", "0x2520", "nouveau") }
        << Nodes {} << QByteArray("none") << QString()
        << "NVIDIA GeForce RTX 3060 Mobile / Max-Q 0 GB" << false << 0.0f;
    QTest::newRow("two integrated cards of unknown size: the boot display")
        << Cards { card("0000:00:02.0", "0x8086", "0x9a49", "i915"),
               card("0000:00:03.0", "0x8086", "0xa780", "i915", { { "boot_vga", "1\n" } }) }
        << Nodes {} << QByteArray("none") << QString() << "Intel UHD Graphics 770 0 GB" << false
        << 0.0f;
    QTest::newRow("an APU alone keeps its carve-out, and is judged by it")
        << Cards { radeon680m } << Nodes { { "renderD128", apu } } << QByteArray("none")
        << QString() << "AMD Radeon 680M 1 GB" << true << 256.0f;
    // The registry's instance has no size (the library cannot find the card by its address);
    // the library's own card of the same name brings it.
    QTest::newRow("RTX 3080 the library knows only by its name")
        << Cards { card("0000:01:00.0", "0x10de", "0x2206", "nvidia") } << Nodes {}
        << QByteArray("elsewhere") << QString() << "NVIDIA GeForce RTX 3080 10 GB" << true
        << 2560.0f;
    // The tree holds no NVIDIA card, so the library alone brings it. 2560 MB in use are a quarter
    // of its 10240.
    QTest::newRow("RTX 3080 without a DRM device (nvidia-drm not loaded), beside Intel's")
        << Cards { card("0000:00:02.0", "0x8086", "0x9a49", "i915") } << Nodes {}
        << QByteArray("fake") << QString() << "NVIDIA GeForce RTX 3080 10 GB" << true << 2560.0f;

    // Two cards whose names contain each other, the smaller one busy: the larger is the
    // machine's, and its own memory in use is counted.
    const auto radeon = [&card](const char *address, const char *revision, const char *name,
                            qint64 totalGB, qint64 usedGB, const char *node) {
        // totalGB and usedGB are qint64 because 20 << 30 does not fit an int; the shift turns GB
        // into bytes.
        return card(address, "0x1002", "0x744c", "amdgpu",
            { { "revision", revision }, { "product_name", name },
                { "mem_info_vram_total", QByteArray::number(totalGB << 30) + '\n' },
                { "mem_info_vram_used", QByteArray::number(usedGB << 30) + '\n' } },
            node);
    };
    DrmStandIn::Answer dgpu;
    dgpu.amdgpu = true;
    // 24 GB beat 20. Counting by a contained name would find the XT and give 18432 MB instead of
    // 0.
    QTest::newRow("RX 7900 XT with 18 of its 20 GB in use beside an idle RX 7900 XTX")
        << Cards { radeon(
                       "0000:03:00.0", "0xcc\n", "AMD Radeon RX 7900 XT\n", 20, 18, "renderD128"),
               radeon("0000:08:00.0", "0xc8\n", "AMD Radeon RX 7900 XTX\n", 24, 0, "renderD129") }
        << Nodes { { "renderD128", dgpu }, { "renderD129", dgpu } } << QByteArray("none")
        << QString() << "AMD Radeon RX 7900 XTX 24 GB" << true << 0.0f;
    // Each entry is address|name|total bytes|bytes in use, with a semicolon between entries.
    // 12878610432 rounds up to 12 GB and 17171480576 to 16; the 11 GB in use belong to the smaller
    // card and must not be counted.
    QTest::newRow("RTX 4070 with 11 GB in use beside an idle RTX 4070 Ti SUPER")
        << Cards { card("0000:01:00.0", "0x10de", "0x2786", "nvidia", {}, "renderD128"),
               card("0000:02:00.0", "0x10de", "0x2705", "nvidia", {}, "renderD129") }
        << Nodes {}
        << QByteArray("0000:01:00.0|NVIDIA GeForce RTX 4070|12878610432|11811160064;"
                      "0000:02:00.0|NVIDIA GeForce RTX 4070 Ti SUPER|17171480576|0")
        << QString() << "NVIDIA GeForce RTX 4070 Ti SUPER 16 GB" << true << 0.0f;

    // Devices that only drive screens, bound before the graphics card.
    QTest::newRow("RK3588: the display subsystem on card0, the Mali on card1")
        << Cards {} << Nodes {} << QByteArray("none") << QString("rk3588")
        << "Rockchip RK3588 MALI 0 GB" << false << 0.0f;
    // The display device on card0 has no render node; the AGX device behind it has one and is
    // chosen, although neither tells a size.
    QTest::newRow("Asahi Linux on an M1 Pro: the display driver bound first")
        << Cards {} << Nodes {} << QByteArray("none") << QString("asahi") << "Apple AGX T6000 0 GB"
        << false << 0.0f;
    QTest::newRow("a server's BMC alone: ASPEED, named once")
        << Cards { card("0000:03:00.0", "0x1a03", "0x2000", "ast", { { "revision", "0x41\n" } }) }
        << Nodes {} << QByteArray("none") << QString() << "ASPEED Graphics Family 0 GB" << false
        << 0.0f;

    // Software and virtual devices.
    QTest::newRow("WSL2 without NVIDIA's library: vgem is no card")
        << Cards {} << Nodes {} << QByteArray("none") << QString("vgem") << " 0 GB" << false
        << 0.0f;
    QTest::newRow("Hyper-V generation 2: hyperv_drm on VMBus")
        << Cards {} << Nodes {} << QByteArray("none") << QString("hyper-v")
        << "Microsoft Hyper-V Video 0 GB" << false << 0.0f;
}

void tst_gpudiscovery::theMachinesCard()
{
    QFETCH(Cards, cards);
    QFETCH(Nodes, nodes);
    QFETCH(QByteArray, nvml);
    QFETCH(QString, boards);
    QFETCH(QString, chosen);
    QFETCH(bool, judged);
    QFETCH(float, usedMB);

    // Lives to the end of the slot, as the probe's questions to the render nodes are answered
    // through it.
    DrmStandIn devices;
    devices.nodes = nodes;
    const SysfsTree tree(sandbox->path() + QStringLiteral("/sys"));
    QVERIFY(QDir().mkpath(tree.root() + QStringLiteral("/class/drm")));
    for (int i = 0; i < cards.size(); ++i)
        QVERIFY(tree.addCard(i, cards.at(i)));
    if (boards == "rk3588") {
        // The length is given because compatible texts are separated and ended by zero bytes: 26
        // characters and 1 zero make 27. Without it QByteArray would stop at the first zero.
        QVERIFY(tree.addPlatformCard(0, "display-subsystem",
            QByteArray("rockchip,display-subsystem\0", 27), "rockchip-drm"));
        // Two texts of 20 characters with a zero each make 42. Just this device gets a render
        // node, which sets it apart from the display subsystem on card0.
        QVERIFY(tree.addPlatformCard(1, "fb000000.gpu",
            QByteArray("rockchip,rk3588-mali\0arm,mali-valhall-csf\0", 42), "panthor",
            "renderD128"));
    } else if (boards == "asahi") {
        QVERIFY(tree.addPlatformCard(
            0, "display-subsystem", QByteArray("apple,display-subsystem\0", 24), "apple_drm"));
        QVERIFY(tree.addPlatformCard(1, "206400000.gpu",
            QByteArray("apple,agx-t6000\0apple,agx-g13x\0", 31), "asahi", "renderD128"));
    } else if (boards == "vgem") {
        // vgem makes a platform device of its own, with no firmware node and no driver bound.
        QVERIFY(tree.addPlatformCard(0, "vgem", QByteArray(), QString(), "renderD128"));
    } else if (boards == "hyper-v") {
        QVERIFY(tree.addVmbusCard(0, "5620e0c7-8062-4dce-aeb7-520c7ef76171", "hyperv_drm"));
    }
    // No registry store of the fixture's: the host's cards are the machine's.
    QVERIFY(QFile::remove(sandbox->path() + QStringLiteral("/registry/HKEY_LOCAL_MACHINE.reg")));
    if (nvml == "none")
        qputenv("VEXA_NVML_LIBRARY", QFile::encodeName(helperLibrary("libvexa-absent-nvml.so.1")));
    qputenv("FAKE_NVML_NAME", "NVIDIA GeForce RTX 3080");
    qputenv("FAKE_NVML_MEMORY_BYTES", QByteArray::number(quint64(10) << 30));
    // No card in a tree has bus 99, so in the elsewhere row the library's card can be matched by
    // its name only.
    qputenv("FAKE_NVML_BUS_ID", nvml == "elsewhere" ? "0000:99:00.0" : "0000:01:00.0");
    if (nvml.contains('|'))
        qputenv("FAKE_NVML_DEVICES", nvml);

    GPUInfo gpu;
    displaysystemrelatedinfo::instance()->getGPUInfo(gpu, reportFolder);
    // An empty name gives a text that starts with a blank, which is what the vgem row expects.
    QCOMPARE(QStringLiteral("%1 %2 GB").arg(gpu.name).arg(gpu.vram), chosen);

    // Starts at -1 so that the 0 expected in the rows that are not judged proves the call has
    // written it.
    float used = -1;
    displaysystemrelatedinfo::instance()->getUsedGPUMemory(used, gpu);
    // An empty name has a sentence of its own, or the log would show a gap where the name belongs,
    // which the check for two blanks below rules out.
    const QString skipped = gpu.name.isEmpty()
        ? QStringLiteral("No graphics card was found: no memory in use is counted and the video "
                         "memory check is skipped")
        : QStringLiteral("The video memory of %1 is unknown: its memory in use is not counted and "
                         "the video memory check is skipped")
              .arg(gpu.name);
    QCOMPARE(count(skipped), judged ? 0 : 1);
    QVERIFY(!log->contains(QStringLiteral("The video memory of  is")));
    QCOMPARE(used, usedMB);
    // init() does not clear FAKE_NVML_BUS_ID, so it must not be left for later rows.
    qunsetenv("FAKE_NVML_BUS_ID");
    qunsetenv("FAKE_NVML_DEVICES");
}

// Debian 12's databases (2023) know neither Lunar Lake nor Strix Halo: the record keeps its text,
// and the log gives the numbers to look up.
void tst_gpudiscovery::devicesOlderDatabasesLack_data()
{
    QTest::addColumn<SysfsTree::Card>("card");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("logged");

    // %1 stands for the path of the PCI ID database and is filled in when the row runs, as the
    // sandbox's name is not known here.
    QTest::newRow("Lunar Lake")
        << SysfsTree::card("0000:00:02.0", "0x8086", "0x64a0", "xe") << "Intel Unknown GPU"
        << "Graphics card 0000:00:02.0: device 8086:64a0 is unknown to the PCI ID database %1; "
           "a newer pci.ids (update-pciids) names it";
    // The revision is part of the expected text, as AMD's product names are found by device and
    // revision together.
    SysfsTree::Card strixHalo = SysfsTree::card("0000:c5:00.0", "0x1002", "0x1586", "amdgpu",
        { { "revision", "0xc1\n" }, { "mem_info_vram_total", "536870912\n" } });
    QTest::newRow("Strix Halo")
        << strixHalo << "AMD Unknown GPU"
        << "Graphics card 0000:c5:00.0: device 1002:1586 revision c1 is unknown to the PCI ID "
           "database %1 and to AMD's product names %2; a newer pci.ids (update-pciids) names it";
    QTest::newRow("a device the database knows is not logged") << SysfsTree::card("0000:00:02.0",
        "0x8086", "0x3e92", "i915") << "Intel UHD Graphics 630" << QString();
}

void tst_gpudiscovery::devicesOlderDatabasesLack()
{
    QFETCH(SysfsTree::Card, card);
    QFETCH(QString, chosen);
    QFETCH(QString, logged);
    // Small databases of the row's own, so that the result does not depend on those installed on
    // the host.
    const QString pciIds = sandbox->path() + QStringLiteral("/pci.ids");
    const QString amdIds = sandbox->path() + QStringLiteral("/amdgpu.ids");
    // A vendor starts its line, and its devices follow on lines that begin with a tab. 64a0 and
    // 1586 are not among them, while 3e92 is.
    QVERIFY(testsupport::writeFile(pciIds,
        "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n\t744c  Navi 31 [Radeon RX 7900 XT/7900 "
        "XTX]\n8086  Intel Corporation\n\t3e92  CoffeeLake-S GT2 [UHD Graphics 630]\n"));
    QVERIFY(testsupport::writeFile(amdIds, "1.0.0\n744C,\tC8,\tAMD Radeon RX 7900 XTX\n"));
    qputenv("VEXA_PCI_IDS", QFile::encodeName(pciIds));
    qputenv("VEXA_AMDGPU_IDS", QFile::encodeName(amdIds));
    qputenv("VEXA_NVML_LIBRARY", QFile::encodeName(helperLibrary("libvexa-absent-nvml.so.1")));
    // With the NVIDIA library and the registry gone, the one sysfs card is what the probe can
    // find.
    QVERIFY(QFile::remove(sandbox->path() + QStringLiteral("/registry/HKEY_LOCAL_MACHINE.reg")));
    QVERIFY(SysfsTree(sandbox->path() + QStringLiteral("/sys")).addCard(0, card));

    GPUInfo gpu;
    displaysystemrelatedinfo::instance()->getGPUInfo(gpu, reportFolder);
    // Cleared before the checks, because a failing QCOMPARE returns at once and would leave them
    // set for the next rows.
    qunsetenv("VEXA_PCI_IDS");
    qunsetenv("VEXA_AMDGPU_IDS");
    QCOMPARE(gpu.name, chosen);
    if (logged.isEmpty())
        QVERIFY(!log->contains(QStringLiteral("is unknown to the PCI ID database")));
    else
        QCOMPARE(count(logged.arg(pciIds, amdIds)), 1);
}

QTEST_GUILESS_MAIN(tst_gpudiscovery)
#include "tst_gpudiscovery.moc"
