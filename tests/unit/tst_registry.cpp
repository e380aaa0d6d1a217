/*
 * Checks the registry that the program keeps in .reg files, and the functions that read host facts
 * out of Linux text files. The registry tests write a whole .reg file, open a key in it with
 * openRegistryKey and compare what comes back or what the file then holds. The link between the
 * two is the VEXA_REGISTRY_DIR variable: init() points it at a new directory before a test runs,
 * and the file in there is named for its root key. The host fact tests hand their texts straight
 * to hostfacts, and one of them also compares the result with the lscpu program.
 */
#include "platform/linux/hostfacts.h"
#include "platform/registry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

// The trailing backslash lets a test append a key name. subkeysAreListedInNameOrder opens this
// string as it stands, so openRegistryKey has to accept a path that ends in one.
const QString uninstall = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

// Puts the version line and the encoding around a body. The body brings its own root key, so the
// HKEY_LOCAL_MACHINE files are built with this too.
QByteArray hkcu(const QString &body)
{
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") + body;
    // FF FE marks little-endian UTF-16, while utf16() gives the host's byte order, so the two
    // agree on a little-endian host. The size is passed because ASCII text in UTF-16 is full of
    // zero bytes: the 40 characters of the header alone become 80 bytes after the 2 of the mark.
    return QByteArray("\xFF\xFE", 2)
        + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

// Qt Test finds the private slots by name: it runs init() before each test and before each data
// row, and pairs a test with the slot of the same name plus "_data". A renamed test therefore
// loses its rows unless both names change. As the class is declared in a .cpp file, moc's output
// has to be included at the end.
class tst_registry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void valueNamesIgnoreLetterCase();
    void subkeysAreListedInNameOrder();
    void writingKeepsWhatTheFileHeld();
    void emptyKeysAreSubkeys();
    void valueAlreadyGivenIsNotWritten_data();
    void valueAlreadyGivenIsNotWritten();
    void unreadableFileIsNeverRewritten_data();
    void unreadableFileIsNeverRewritten();
    void machineDescriptionFallsBackToTheHost();
    void hostFactsFromTheirTexts_data();
    void hostFactsFromTheirTexts();
    void armProcessorNames_data();
    void armProcessorNames();
    void processorNamesAsLscpuGivesThem_data();
    void processorNamesAsLscpuGivesThem();

private:
    // Owns the directory of the current test. QTemporaryDir deletes its tree when it is destroyed,
    // so files of one test cannot reach the next.
    QScopedPointer<QTemporaryDir> dir;
    // Valid only once init() has run, since dir is null before that.
    QString hkcuPath() const { return dir->path() + QStringLiteral("/HKEY_CURRENT_USER.reg"); }
};

void tst_registry::init()
{
    // A _data slot runs before init() is called for its rows, so it must not put dir's path into a
    // row.
    dir.reset(new QTemporaryDir);
    qputenv("VEXA_REGISTRY_DIR", dir->path().toUtf8());
}

void tst_registry::valueNamesIgnoreLetterCase()
{
    QVERIFY(testsupport::writeFile(hkcuPath(),
        hkcu(QStringLiteral(
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa "
            "Render]\r\n"
            "\"DisplayName\"=\"Vexa Render\"\r\n"))));
    // The key path in other letter case reaches the same key.
    auto key = platform::openRegistryKey(QStringLiteral(
        "HKEY_CURRENT_USER\\software\\microsoft\\windows\\currentversion\\uninstall\\vexa render"));
    // The file has "DisplayName"; the lower-case name here and the upper-case one below must both
    // find it.
    QCOMPARE(platform::registryValue(*key, QStringLiteral("displayname")).toString(),
        QStringLiteral("Vexa Render"));
    QVERIFY(platform::registryContains(*key, QStringLiteral("DISPLAYNAME")));
    QVERIFY(!platform::registryContains(*key, QStringLiteral("DisplayVersion")));
    // A missing value comes back as an invalid QVariant, which a caller can tell from a value that
    // is present but empty.
    QVERIFY(!platform::registryValue(*key, QStringLiteral("DisplayVersion")).isValid());
}

void tst_registry::subkeysAreListedInNameOrder()
{
    // The file has b before A, and in A it has DisplayName before BenchmarkPath_2.9. The expected
    // lists turn both round, so the order must come from the names and not from the file.
    QVERIFY(testsupport::writeFile(hkcuPath(),
        hkcu(QStringLiteral(
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\b]"
            "\r\n\"DisplayName\"=\"B\"\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\A]"
            "\r\n\"DisplayName\"=\"A\"\r\n"
            "\"BenchmarkPath_2.9\"=\"/opt/vexa/vexa_immerse\"\r\n"))));
    auto key = platform::openRegistryKey(uninstall);
    QCOMPARE(key->childGroups(), (QStringList { QStringLiteral("A"), QStringLiteral("b") }));
    // allKeys() also goes down into subkeys and joins the names with a slash, while childGroups()
    // gives only the direct subkeys.
    QCOMPARE(key->allKeys(),
        (QStringList { QStringLiteral("A/BenchmarkPath_2.9"), QStringLiteral("A/DisplayName"),
            QStringLiteral("b/DisplayName") }));
}

void tst_registry::writingKeepsWhatTheFileHeld()
{
    QVERIFY(testsupport::writeFile(hkcuPath(),
        hkcu(QStringLiteral(
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa "
            "Render]\r\n"
            "\"DisplayName\"=\"Vexa Render\"\r\n\"EstimatedSize\"=dword:00000400\r\n"))));
    {
        // The inner block ends this key's scope before the checks, so they go through a key opened
        // afterwards.
        auto key = platform::openRegistryKey(uninstall + QStringLiteral("Vexa Render"));
        key->setValue(QStringLiteral("BenchmarkAgreeLicense"), true);
        key->sync();
        // sync() returns nothing, so a failed write shows only in status().
        QCOMPARE(key->status(), QSettings::NoError);
    }
    auto key = platform::openRegistryKey(uninstall + QStringLiteral("Vexa Render"));
    QCOMPARE(platform::registryValue(*key, QStringLiteral("BenchmarkAgreeLicense")).toBool(), true);
    QCOMPARE(platform::registryValue(*key, QStringLiteral("DisplayName")).toString(),
        QStringLiteral("Vexa Render"));
    // The digits after "dword:" are hexadecimal: 00000400 is 0x400, or 1024. A reader taking them
    // as decimal would give 400.
    QCOMPARE(platform::registryValue(*key, QStringLiteral("EstimatedSize")).toUInt(), 0x400u);
    // The rewritten file must still begin with the UTF-16 mark, not only hold the right values.
    QVERIFY(testsupport::readFile(hkcuPath()).startsWith("\xFF\xFE"));
}

// An adapter's key counts its instance and its "Video" subkey even when they hold nothing.
void tst_registry::emptyKeysAreSubkeys()
{
    // Neither key has a value line below it, so the bracketed header alone has to make the key
    // exist.
    QVERIFY(testsupport::writeFile(dir->path() + QStringLiteral("/HKEY_LOCAL_MACHINE.reg"),
        hkcu(QStringLiteral(
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video\\{guid}\\0000]\r\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video\\{guid}\\Video]"
            "\r\n"))));
    auto adapter = platform::openRegistryKey(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video\\{guid}"));
    QCOMPARE(
        adapter->childGroups(), (QStringList { QStringLiteral("0000"), QStringLiteral("Video") }));
    // Moves the same object into the subkey, so the lookup that follows is relative to 0000.
    // Looking for a value in an empty key must simply give false.
    adapter->beginGroup(QStringLiteral("0000"));
    QVERIFY(
        !platform::registryContains(*adapter, QStringLiteral("HardwareInformation.qwMemorySize")));
}

// Each row is a stored line that already amounts to BenchmarkAgreeLicense being true, but differs
// from it in spelling or type.
void tst_registry::valueAlreadyGivenIsNotWritten_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("the same text, in other letter case")
        << QStringLiteral("\"benchmarkagreelicense\"=\"true\"");
    QTest::newRow("a number that reads as true")
        << QStringLiteral("\"BenchmarkAgreeLicense\"=dword:00000001");
}

void tst_registry::valueAlreadyGivenIsNotWritten()
{
    QFETCH(QString, stored);
    const QByteArray content = hkcu(
        QStringLiteral(
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa "
            "Render]\r\n")
        + stored + QStringLiteral("\r\n"));
    QVERIFY(testsupport::writeFile(hkcuPath(), content));
    // A whole second long past: any write during the test would give the file a clearly different
    // time, even one that left the same bytes.
    const QDateTime written = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        QFile file(hkcuPath());
        // ReadWrite opens the file without emptying it, as WriteOnly alone would. The block closes
        // the file before the registry opens it.
        QVERIFY(file.open(QIODevice::ReadWrite)
            && file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    {
        auto key = platform::openRegistryKey(uninstall + QStringLiteral("Vexa Render"));
        // This goes through setRegistryValue, not the key's own setValue as in the tests around
        // it, because the comparison with the stored value is what is being tested.
        platform::setRegistryValue(*key, QStringLiteral("BenchmarkAgreeLicense"), true);
        key->sync();
        QCOMPARE(key->status(), QSettings::NoError);
    }
    // Equal bytes alone would not rule out a rewrite with the same content, so the modification
    // time is compared as well.
    QCOMPARE(testsupport::readFile(hkcuPath()), content);
    QCOMPARE(QFileInfo(hkcuPath()).lastModified(), written);
}

void tst_registry::unreadableFileIsNeverRewritten_data()
{
    QTest::addColumn<QByteArray>("content");
    // The length is given because the first byte is zero; without it the array would be empty.
    QTest::newRow("junk") << QByteArray("\x00\x13junk\xff\xfe\x01", 9);
    // 70 bytes are the 2 of the mark and 34 characters of 2 bytes each, so this content stops
    // inside the version line, after "Version 5.".
    QTest::newRow("truncated") << hkcu(
        QStringLiteral("[HKEY_CURRENT_USER\\Software\\Vexa]\r\n\"Name\"=\"unterm"))
                                      .left(70);
    // mid(2) drops just the mark; the rest is well-formed UTF-16.
    QTest::newRow("UTF-16 without mark")
        << hkcu(QStringLiteral("[HKEY_CURRENT_USER\\Software]\r\n")).mid(2);
}

void tst_registry::unreadableFileIsNeverRewritten()
{
    QFETCH(QByteArray, content);
    QVERIFY(testsupport::writeFile(hkcuPath(), content));
    {
        auto key = platform::openRegistryKey(uninstall + QStringLiteral("Vexa Render"));
        // A file that cannot be read appears as a key with nothing in it.
        QVERIFY(key->allKeys().isEmpty());
        // Without a pending change sync() would have no cause to write, and the comparison below
        // would prove nothing.
        key->setValue(QStringLiteral("BenchmarkAgreeLicense"), true);
        key->sync();
    }
    QCOMPARE(testsupport::readFile(hkcuPath()), content);
}

void tst_registry::machineDescriptionFallsBackToTheHost()
{
    // The store holds the processor but not the OS: the first comes from the store, the
    // second from the host.
    QVERIFY(testsupport::writeFile(dir->path() + QStringLiteral("/HKEY_LOCAL_MACHINE.reg"),
        hkcu(QStringLiteral(
            "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\r\n"
            "\"ProcessorNameString\"=\"  Fixture CPU  \"\r\n"))));
    auto cpu = platform::openRegistryKey(
        QStringLiteral("HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0"));
    // The spaces at both ends are part of the stored value and must come back untrimmed.
    QCOMPARE(platform::registryValue(*cpu, QStringLiteral("ProcessorNameString")).toString(),
        QStringLiteral("  Fixture CPU  "));
    auto os = platform::openRegistryKey(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\"));
    QCOMPARE(platform::registryValue(*os, QStringLiteral("currentBuild")).toString(),
        QSysInfo::kernelVersion());
    // The product name differs from host to host, so the test asks only that there is one.
    QVERIFY(!platform::registryValue(*os, QStringLiteral("productName")).toString().isEmpty());
    // Nothing of the kind for the user's hive.
    auto user = platform::openRegistryKey(
        QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\"));
    QVERIFY(!platform::registryValue(*user, QStringLiteral("currentBuild")).isValid());
}

void tst_registry::hostFactsFromTheirTexts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");
    // The keys contain one another on purpose. PRETTY_NAME stands before NAME, and VERSION_ID
    // before both VERSION and ID, so matching on a part of the key would return the wrong line:
    // "12" instead of "12 (bookworm)" for VERSION.
    const QString osRelease
        = QStringLiteral("PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian "
                         "GNU/Linux\"\nVERSION_ID=\"12\"\n"
                         "VERSION='12 (bookworm)'\nID=debian\n");
    QTest::newRow("quoted name") << osRelease << "NAME"
                                 << "Debian GNU/Linux";
    QTest::newRow("single quotes") << osRelease << "VERSION"
                                   << "12 (bookworm)";
    QTest::newRow("unquoted") << osRelease << "ID"
                              << "debian";
    QTest::newRow("absent") << osRelease << "BUILD_ID"
                            << "";
    // Two processors with different model names give both names, joined by " + " in the order of
    // the text.
    QTest::newRow("x86 processor")
        << QStringLiteral("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) "
                          "Xeon(R) CPU @ 2.20GHz\n\n"
                          "processor\t: 1\nmodel name\t: other\n")
        << "cpu"
        << "Intel(R) Xeon(R) CPU @ 2.20GHz + other";
    QTest::newRow("no processor name")
        << QStringLiteral("processor\t: 0\nBogoMIPS\t: 50.00\n") << "cpu"
        << "";
}

// /proc/cpuinfo of ARM boards, as their kernels print it, and the name lscpu gives.
void tst_registry::armProcessorNames_data()
{
    QTest::addColumn<QString>("cpuinfo");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("noted"); // the log tells of part numbers it could not name

    // Builds one block per core from pairs of maker and part number, then adds the tail. Numbers
    // are padded hexadecimal, so { 0x61, 0x022 } prints as 0x61 and 0x022.
    const auto cores = [](const QVector<QPair<int, int>> &parts, const QString &tail) {
        QString text;
        for (int i = 0; i < parts.size(); ++i)
            text += QStringLiteral("processor\t: %1\nBogoMIPS\t: 108.00\n"
                                   "Features\t: fp asimd evtstrm crc32 cpuid\n"
                                   "CPU implementer\t: 0x%2\nCPU architecture: 8\n"
                                   "CPU variant\t: 0x0\nCPU part\t: 0x%3\nCPU revision\t: 3\n\n")
                        .arg(i)
                        .arg(parts.at(i).first, 2, 16, QLatin1Char('0'))
                        .arg(parts.at(i).second, 3, 16, QLatin1Char('0'));
        return text + tail;
    };
    // Four equal cores, for which the expected name still appears once: repeats are merged.
    const QVector<QPair<int, int>> a72(4, QPair<int, int>(0x41, 0xd08));
    QTest::newRow("Compute Module 4: the Hardware line is the SoC family, no processor") << cores(
        a72,
        "Hardware\t: BCM2835\nRevision\t: d03140\nSerial\t\t: 10000000abcdef01\n"
        "Model\t\t: Raspberry Pi Compute Module 4 Rev 1.0\n") << "Cortex-A72" << false;
    QTest::newRow("Pi 4 on a mainline kernel") << cores(a72, QString()) << "Cortex-A72" << false;
    QTest::newRow("Pi 5") << cores(QVector<QPair<int, int>>(4, QPair<int, int>(0x41, 0xd0b)),
        "Revision\t: c04170\nModel\t\t: Raspberry Pi 5 Model B Rev 1.0\n")
                          << "Cortex-A76" << false;
    QTest::newRow("Pi 3") << cores(
        QVector<QPair<int, int>>(4, QPair<int, int>(0x41, 0xd03)), "Hardware\t: BCM2835\n")
                          << "Cortex-A53" << false;
    // The names follow the first appearance of each kind: four 0xd05 cores come first, so
    // Cortex-A55 leads.
    QTest::newRow("RK3588: two kinds of core, in the kernel's order") << cores(
        { { 0x41, 0xd05 }, { 0x41, 0xd05 }, { 0x41, 0xd05 }, { 0x41, 0xd05 }, { 0x41, 0xd0b },
            { 0x41, 0xd0b }, { 0x41, 0xd0b }, { 0x41, 0xd0b } },
        QString()) << "Cortex-A55 + Cortex-A76" << false;
    QTest::newRow("Ampere Altra server")
        << cores(QVector<QPair<int, int>>(2, QPair<int, int>(0x41, 0xd0c)), QString())
        << "Neoverse-N1" << false;
    QTest::newRow("Apple M1 under Asahi: both kinds") << cores({ { 0x61, 0x022 }, { 0x61, 0x023 } },
        QString()) << "Icestorm-M1 + Firestorm-M1" << false;
    // The note is expected here although the part number has a name. Unlike the rows above, this
    // text has a model name, and the result replaces it.
    QTest::newRow("32-bit Pi OS: the core's name for the model name's architecture")
        << QStringLiteral("processor\t: 0\nmodel name\t: ARMv7 Processor rev 3 (v7l)\n"
                          "CPU implementer\t: 0x41\nCPU part\t: 0xd08\nHardware\t: BCM2835\n")
        << "Cortex-A72" << true;
    // The key's letter case matters: "Processor" holds the name, while "processor" holds the
    // number 0. The Hardware line must not be taken in its place.
    QTest::newRow("older ARM kernel: its Processor line")
        << QStringLiteral("Processor\t: AArch64 Processor rev 4 (aarch64)\nprocessor\t: 0\n"
                          "Hardware\t: Qualcomm Technologies, Inc SM8150\n")
        << "AArch64 Processor rev 4 (aarch64)" << false;
    QTest::newRow("unknown part: the Processor line, and the log says which numbers")
        << QStringLiteral("Processor\t: AArch64 Processor rev 0 (aarch64)\n"
                          "CPU implementer\t: 0x41\nCPU part\t: 0xfff\n")
        << "AArch64 Processor rev 0 (aarch64)" << true;
    // A core that cannot be named is left out of the result and goes into the note; it does not
    // spoil the name of the other core.
    QTest::newRow("unknown maker, one known core beside it")
        << cores({ { 0xc0, 0xac3 }, { 0x41, 0xd05 } }, QString()) << "Cortex-A55" << true;
    QTest::newRow("unknown part and nothing else: no name, the architecture stands in")
        << cores({ { 0x41, 0xfff } }, "Hardware\t: Some Board\n") << "" << true;
    // Neither an unparsable number nor one far out of range may give a name, and the note still
    // has to be filled.
    QTest::newRow("junk numbers") << QStringLiteral(
        "CPU implementer\t: banana\nCPU part\t: 0x12345678\n")
                                  << "" << true;
}

void tst_registry::armProcessorNames()
{
    QFETCH(QString, cpuinfo);
    QFETCH(QString, expected);
    QFETCH(bool, noted);
    // Starts non-empty so that the rows with noted false pass only if processorName clears the
    // note itself.
    QString note = QStringLiteral("stale");
    QCOMPARE(hostfacts::processorName(cpuinfo, &note), expected);
    QCOMPARE(!note.isEmpty(), noted);
}

// The processors of machines users have, as their kernels print them: the name is lscpu's for
// the same text (lscpu --sysroot on a tree holding it). Debian 12's lscpu predates the RISC-V and
// LoongArch lines and, in a tree, loses the maker of a second kind of core; where it names
// nothing, the row's name is what newer lscpu gives.
void tst_registry::processorNamesAsLscpuGivesThem_data()
{
    QTest::addColumn<QString>("cpuinfo");
    QTest::addColumn<QString>("expected");

    // One ARM core's block: implementer, variant, part, and the model name when the kernel has one.
    const auto arm = [](int number, int implementer, int variant, int part,
                         const char *modelName = nullptr) {
        QString block = QStringLiteral("processor\t: %1\n").arg(number);
        if (modelName)
            block += QStringLiteral("model name\t: %1\n").arg(QLatin1String(modelName));
        return block
            + QStringLiteral("BogoMIPS\t: 62.50\nFeatures\t: fp asimd evtstrm aes crc32\n"
                             "CPU implementer\t: 0x%1\nCPU architecture: 8\nCPU variant\t: 0x%2\n"
                             "CPU part\t: 0x%3\nCPU revision\t: 0\n\n")
                  .arg(implementer, 2, 16, QLatin1Char('0'))
                  .arg(variant, 0, 16)
                  .arg(part, 3, 16, QLatin1Char('0'));
    };
    QString power7;
    for (int i = 0; i < 2; ++i)
        power7 += QStringLiteral("processor\t: %1\ncpu\t\t: POWER7 (architected), altivec "
                                 "supported\nclock\t\t: 3550.000000MHz\nrevision\t: 2.1 (pvr "
                                 "003f 0201)\n\n")
                      .arg(i);
    // The tail describes the machine, not the processor: its "model" line must not be taken for a
    // name. Both processors have the same cpu line, which gives one name.
    power7 += "timebase\t: 512000000\nplatform\t: pSeries\nmodel\t\t: IBM,8233-E8B\n"
              "machine\t\t: CHRP IBM,8233-E8B\n";
    QTest::newRow("POWER7: its cpu line") << power7 << "POWER7 (architected), altivec supported";
    QTest::newRow("VisionFive 2: its uarch line")
        << QStringLiteral("processor\t: 0\nhart\t\t: 1\nisa\t\t: rv64imafdc\nmmu\t\t: sv39\n"
                          "isa-ext\t\t: \nuarch\t\t: sifive,u74-mc\nmvendorid\t: 0x489\n"
                          "marchid\t\t: 0x8000000000000007\nmimpid\t\t: 0x4210427\n\n")
        << "sifive,u74-mc";
    // The text opens with a line about the system and a blank line, so reading must not stop at
    // the first blank line.
    QTest::newRow("Loongson 3A5000: its Model Name line") << QStringLiteral(
        "system type\t\t: generic-loongson-machine\n\nprocessor\t\t: 0\n"
        "package\t\t\t: 0\ncore\t\t\t: 0\nCPU Family\t\t: Loongson-64bit\n"
        "Model Name\t\t: Loongson-3A5000\nCPU Revision\t\t: 0x11\n"
        "FPU Revision\t\t: 0x00\nCPU MHz\t\t\t: 2500.00\n"
        "BogoMIPS\t\t: 5000.00\n\n") << "Loongson-3A5000";
    // The 2 in "Denver 2" belongs to the name and is no count. Core 3 is a Cortex-A57 again and
    // adds nothing, as core 0 already gave that name.
    QTest::newRow("Jetson TX2 on L4T: its model name hides a Cortex-A57 and two Denver 2")
        << arm(0, 0x41, 1, 0xd07, "ARMv8 Processor rev 3 (v8l)")
            + arm(1, 0x4e, 0, 0x003, "ARMv8 Processor rev 0 (v8l)")
            + arm(2, 0x4e, 0, 0x003, "ARMv8 Processor rev 0 (v8l)")
            + arm(3, 0x41, 1, 0xd07, "ARMv8 Processor rev 3 (v8l)")
        << "Cortex-A57 + Denver 2";
    QTest::newRow("Apple M1 Pro under Asahi") << arm(0, 0x61, 1, 0x024) + arm(1, 0x61, 1, 0x024)
            + arm(2, 0x61, 1, 0x025) << "Icestorm-M1-Pro + Firestorm-M1-Pro";
    QTest::newRow("Apple M1 Max under Asahi")
        << arm(0, 0x61, 1, 0x028) + arm(1, 0x61, 1, 0x029) << "Icestorm-M1-Max + Firestorm-M1-Max";
    QTest::newRow("RK3588") << arm(0, 0x41, 2, 0xd05) + arm(1, 0x41, 4, 0xd0b)
                            << "Cortex-A55 + Cortex-A76";
    // A part number means something only together with its maker: 0xd01 is looked up under 0x48
    // here, and likewise 0x001 under 0x46 in the next row.
    QTest::newRow("Kunpeng 920") << arm(0, 0x48, 1, 0xd01) << "Kunpeng-920";
    QTest::newRow("A64FX") << arm(0, 0x46, 1, 0x001) << "A64FX";
    QTest::newRow("Jetson AGX Xavier: Carmel") << arm(0, 0x4e, 0, 0x004) << "Carmel";
    // Part 0x805 comes before 0x804, so Silver leads: the order is that of the text, not of the
    // numbers.
    QTest::newRow("Snapdragon 855: Kryo")
        << arm(0, 0x51, 0xd, 0x805) + arm(1, 0x51, 0xd, 0x804) << "Kryo-4XX-Silver + Kryo-4XX-Gold";
    QTest::newRow("Cortex-A17's first part number") << arm(0, 0x41, 0, 0xc0d) << "Cortex-A17";
    // The maker and part stand in a block of their own that has no processor number, and they
    // still win over the Processor line at the top.
    QTest::newRow("an older ARM kernel: the maker and part once, after the processors")
        << QStringLiteral("Processor\t: ARMv7 Processor rev 5 (v7l)\nprocessor\t: 0\n"
                          "BogoMIPS\t: 48.00\n\nprocessor\t: 1\nBogoMIPS\t: 48.00\n\n"
                          "Features\t: swp half thumb fastmult vfp edsp neon vfpv3 tls vfpv4\n"
                          "CPU implementer\t: 0x41\nCPU architecture: 7\nCPU variant\t: 0x0\n"
                          "CPU part\t: 0xc07\nCPU revision\t: 5\n\nHardware\t: sun8i\n")
        << "Cortex-A7";
    // "model" with 158 comes before "model name", so the whole key has to match.
    QTest::newRow("x86") << QStringLiteral("processor\t: 0\nvendor_id\t: GenuineIntel\n"
                                           "cpu family\t: 6\nmodel\t\t: 158\nmodel name\t: "
                                           "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz\n"
                                           "stepping\t: 10\ncpu MHz\t\t: 3700.000\n\n")
                         << "Intel(R) Core(TM) i7-8700K CPU @ 3.70GHz";
}

void tst_registry::processorNamesAsLscpuGivesThem()
{
    QFETCH(QString, cpuinfo);
    QFETCH(QString, expected);
    const QString ours = hostfacts::processorName(cpuinfo);
    QCOMPARE(ours, expected);

    // The directory is new, so this relies on writeFile to create the proc and sys directories on
    // the way.
    QVERIFY(testsupport::writeFile(dir->path() + "/proc/cpuinfo", cpuinfo.toUtf8()));
    // lscpu learns from this file which CPUs are possible. 0-3 is enough for the longest row, the
    // four cores of the Jetson TX2.
    QVERIFY(testsupport::writeFile(dir->path() + "/sys/devices/system/cpu/possible", "0-3\n"));
    QProcess lscpu;
    lscpu.start("lscpu", { "-J", "--sysroot", dir->path() });
    // waitForFinished also returns false when the program could not be started, so a host without
    // lscpu fails here with the same message.
    QVERIFY2(lscpu.waitForFinished(10000), "lscpu did not end");
    QCOMPARE(lscpu.exitCode(), 0);
    QStringList named;
    const QJsonArray fields
        = QJsonDocument::fromJson(lscpu.readAllStandardOutput()).object().value("lscpu").toArray();
    for (const QJsonValue &field : fields) {
        const QString data = field.toObject().value("data").toString();
        // A dash is lscpu's sign for no name. Repeated names are dropped, since processorName
        // merges them too.
        if (field.toObject().value("field").toString() == "Model name:" && data != "-"
            && !named.contains(data))
            named << data;
    }
    // Each name lscpu gives is ours, in its order.
    const QStringList kinds = ours.split(" + ");
    // The names must form a subsequence of ours. With "Cortex-A57 + Denver 2", "Denver 2" alone is
    // found at 1 and passes, but "Denver 2" followed by "Cortex-A57" fails, as 0 is not above 1. A
    // missing name gives -1 and fails even at the start. If lscpu names nothing, the loop does not
    // run and the row rests on the expected name alone.
    int at = -1;
    for (const QString &name : named) {
        const int found = kinds.indexOf(name);
        QVERIFY2(found > at, qPrintable(name + " is not in " + ours));
        at = found;
    }
}

void tst_registry::hostFactsFromTheirTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    // The key "cpu" is no os-release key: it marks the rows whose text is a cpuinfo, and sends
    // them to processorName.
    QCOMPARE(key == QLatin1String("cpu") ? hostfacts::processorName(text)
                                         : hostfacts::osReleaseValue(text, key),
        expected);
}

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(tst_registry)
#include "tst_registry.moc"
