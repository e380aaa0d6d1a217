#include "platform/linux/hostfacts.h"
#include "platform/registry.h"
#include "testsupport.h"

#include <QtTest>

namespace {

const QString uninstall = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

QByteArray hkcu(const QString &body)
{
    const QString text = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n") + body;
    return QByteArray("\xFF\xFE", 2)
        + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

} // namespace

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

private:
    QScopedPointer<QTemporaryDir> dir;
    QString hkcuPath() const { return dir->path() + QStringLiteral("/HKEY_CURRENT_USER.reg"); }
};

void tst_registry::init()
{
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
    QCOMPARE(platform::registryValue(*key, QStringLiteral("displayname")).toString(),
        QStringLiteral("Vexa Render"));
    QVERIFY(platform::registryContains(*key, QStringLiteral("DISPLAYNAME")));
    QVERIFY(!platform::registryContains(*key, QStringLiteral("DisplayVersion")));
    QVERIFY(!platform::registryValue(*key, QStringLiteral("DisplayVersion")).isValid());
}

void tst_registry::subkeysAreListedInNameOrder()
{
    QVERIFY(testsupport::writeFile(hkcuPath(),
        hkcu(QStringLiteral(
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\b]"
            "\r\n\"DisplayName\"=\"B\"\r\n\r\n"
            "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\A]"
            "\r\n\"DisplayName\"=\"A\"\r\n"
            "\"BenchmarkPath_2.9\"=\"/opt/vexa/vexa_immerse\"\r\n"))));
    auto key = platform::openRegistryKey(uninstall);
    QCOMPARE(key->childGroups(), (QStringList { QStringLiteral("A"), QStringLiteral("b") }));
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
        auto key = platform::openRegistryKey(uninstall + QStringLiteral("Vexa Render"));
        key->setValue(QStringLiteral("BenchmarkAgreeLicense"), true);
        key->sync();
        QCOMPARE(key->status(), QSettings::NoError);
    }
    auto key = platform::openRegistryKey(uninstall + QStringLiteral("Vexa Render"));
    QCOMPARE(platform::registryValue(*key, QStringLiteral("BenchmarkAgreeLicense")).toBool(), true);
    QCOMPARE(platform::registryValue(*key, QStringLiteral("DisplayName")).toString(),
        QStringLiteral("Vexa Render"));
    QCOMPARE(platform::registryValue(*key, QStringLiteral("EstimatedSize")).toUInt(), 0x400u);
    QVERIFY(testsupport::readFile(hkcuPath()).startsWith("\xFF\xFE"));
}

// An adapter's key counts its instance and its "Video" subkey even when they hold nothing.
void tst_registry::emptyKeysAreSubkeys()
{
    QVERIFY(testsupport::writeFile(dir->path() + QStringLiteral("/HKEY_LOCAL_MACHINE.reg"),
        hkcu(QStringLiteral(
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video\\{guid}\\0000]\r\n"
            "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video\\{guid}\\Video]"
            "\r\n"))));
    auto adapter = platform::openRegistryKey(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video\\{guid}"));
    QCOMPARE(
        adapter->childGroups(), (QStringList { QStringLiteral("0000"), QStringLiteral("Video") }));
    adapter->beginGroup(QStringLiteral("0000"));
    QVERIFY(
        !platform::registryContains(*adapter, QStringLiteral("HardwareInformation.qwMemorySize")));
}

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
    const QDateTime written = QDateTime::fromSecsSinceEpoch(1000000000);
    {
        QFile file(hkcuPath());
        QVERIFY(file.open(QIODevice::ReadWrite)
            && file.setFileTime(written, QFileDevice::FileModificationTime));
    }
    {
        auto key = platform::openRegistryKey(uninstall + QStringLiteral("Vexa Render"));
        platform::setRegistryValue(*key, QStringLiteral("BenchmarkAgreeLicense"), true);
        key->sync();
        QCOMPARE(key->status(), QSettings::NoError);
    }
    QCOMPARE(testsupport::readFile(hkcuPath()), content);
    QCOMPARE(QFileInfo(hkcuPath()).lastModified(), written);
}

void tst_registry::unreadableFileIsNeverRewritten_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("junk") << QByteArray("\x00\x13junk\xff\xfe\x01", 9);
    QTest::newRow("truncated") << hkcu(
        QStringLiteral("[HKEY_CURRENT_USER\\Software\\Vexa]\r\n\"Name\"=\"unterm"))
                                      .left(70);
    QTest::newRow("UTF-16 without mark")
        << hkcu(QStringLiteral("[HKEY_CURRENT_USER\\Software]\r\n")).mid(2);
}

void tst_registry::unreadableFileIsNeverRewritten()
{
    QFETCH(QByteArray, content);
    QVERIFY(testsupport::writeFile(hkcuPath(), content));
    {
        auto key = platform::openRegistryKey(uninstall + QStringLiteral("Vexa Render"));
        QVERIFY(key->allKeys().isEmpty());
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
    QCOMPARE(platform::registryValue(*cpu, QStringLiteral("ProcessorNameString")).toString(),
        QStringLiteral("  Fixture CPU  "));
    auto os = platform::openRegistryKey(
        QStringLiteral("HKEY_LOCAL_MACHINE\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\"));
    QCOMPARE(platform::registryValue(*os, QStringLiteral("currentBuild")).toString(),
        QSysInfo::kernelVersion());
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
    QTest::newRow("x86 processor")
        << QStringLiteral("processor\t: 0\nvendor_id\t: GenuineIntel\nmodel name\t: Intel(R) "
                          "Xeon(R) CPU @ 2.20GHz\n\n"
                          "processor\t: 1\nmodel name\t: other\n")
        << "cpu"
        << "Intel(R) Xeon(R) CPU @ 2.20GHz";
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
    QTest::newRow("RK3588: two kinds of core, in the kernel's order") << cores(
        { { 0x41, 0xd05 }, { 0x41, 0xd05 }, { 0x41, 0xd05 }, { 0x41, 0xd05 }, { 0x41, 0xd0b },
            { 0x41, 0xd0b }, { 0x41, 0xd0b }, { 0x41, 0xd0b } },
        QString()) << "Cortex-A55 + Cortex-A76" << false;
    QTest::newRow("Ampere Altra server")
        << cores(QVector<QPair<int, int>>(2, QPair<int, int>(0x41, 0xd0c)), QString())
        << "Neoverse-N1" << false;
    QTest::newRow("Apple M1 under Asahi: both kinds") << cores({ { 0x61, 0x022 }, { 0x61, 0x023 } },
        QString()) << "Icestorm-M1 + Firestorm-M1" << false;
    QTest::newRow("32-bit Pi OS: its model name stays")
        << QStringLiteral("processor\t: 0\nmodel name\t: ARMv7 Processor rev 3 (v7l)\n"
                          "CPU implementer\t: 0x41\nCPU part\t: 0xd08\nHardware\t: BCM2835\n")
        << "ARMv7 Processor rev 3 (v7l)" << false;
    QTest::newRow("older ARM kernel: its Processor line")
        << QStringLiteral("Processor\t: AArch64 Processor rev 4 (aarch64)\nprocessor\t: 0\n"
                          "Hardware\t: Qualcomm Technologies, Inc SM8150\n")
        << "AArch64 Processor rev 4 (aarch64)" << false;
    QTest::newRow("unknown part: the Processor line, and the log says which numbers")
        << QStringLiteral("Processor\t: AArch64 Processor rev 0 (aarch64)\n"
                          "CPU implementer\t: 0x41\nCPU part\t: 0xfff\n")
        << "AArch64 Processor rev 0 (aarch64)" << true;
    QTest::newRow("unknown maker, one known core beside it")
        << cores({ { 0x51, 0x805 }, { 0x41, 0xd05 } }, QString()) << "Cortex-A55" << true;
    QTest::newRow("unknown part and nothing else: no name, the architecture stands in")
        << cores({ { 0x41, 0xfff } }, "Hardware\t: Some Board\n") << "" << true;
    QTest::newRow("junk numbers") << QStringLiteral(
        "CPU implementer\t: banana\nCPU part\t: 0x12345678\n")
                                  << "" << true;
}

void tst_registry::armProcessorNames()
{
    QFETCH(QString, cpuinfo);
    QFETCH(QString, expected);
    QFETCH(bool, noted);
    QString note = QStringLiteral("stale");
    QCOMPARE(hostfacts::processorName(cpuinfo, &note), expected);
    QCOMPARE(!note.isEmpty(), noted);
}

void tst_registry::hostFactsFromTheirTexts()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    QFETCH(QString, expected);
    QCOMPARE(key == QLatin1String("cpu") ? hostfacts::processorName(text)
                                         : hostfacts::osReleaseValue(text, key),
        expected);
}

QTEST_GUILESS_MAIN(tst_registry)
#include "tst_registry.moc"
