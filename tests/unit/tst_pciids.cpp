/*
 * Checks the lookup of vendor and device names for pairs of PCI numbers in a pci.ids database. One
 * test feeds short texts through a QBuffer, some well formed and some that must be refused whole;
 * the other reads the system's database and compares the names with those lspci prints. Both turn
 * each result into "vendor | device", so a missing name shows as an empty side, and both need the
 * results in the order of the devices asked for.
 */
#include "platform/linux/pciids.h"

#include <QBuffer>
#include <QFile>
#include <QtTest>

using platform::pciids::Ids;
using platform::pciids::Names;

// Qt Test keeps column values by metatype, and this declares the one for the devices column. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(QVector<Ids>)

class tst_pciids : public QObject
{
    Q_OBJECT

private slots:
    void namesFromTheDatabase_data();
    void namesFromTheDatabase();
    void theSystemsDatabaseAsLspciReadsIt();
};

namespace {

// A database of the format's every kind of line: a comment, a vendor, its devices and their
// subsystems, a class section with its subclasses and programming interfaces, blank lines.
const QByteArray database = "# pci.ids of the test\n"
                            "#\tVersion: 2027.01.01\n"
                            "\n"
                            "1002  Advanced Micro Devices, Inc. [AMD/ATI]\n"
                            "\t73bf  Navi 21 [Radeon RX 6800/6800 XT / 6900 XT]\n"
                            "\t\t1002 0e3a  Radeon RX 6900 XT\n"
                            "\t744c  Navi 31 [Radeon RX 7900 XT/7900 XTX]\n"
                            "10de  NVIDIA Corporation\n"
                            "\t2684  AD102 [GeForce RTX 4090]\n"
                            "\t2684  A second line for the same device\n"
                            "C 03  Display controller\n"
                            "\t00  VGA compatible controller\n"
                            "\t\t00  VGA controller\n"
                            "\t2684  a subclass number that looks like a device\n";

} // namespace

void tst_pciids::namesFromTheDatabase_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QVector<Ids>>("devices");
    QTest::addColumn<bool>("read");
    QTest::addColumn<QStringList>("names"); // "vendor | device" for each device

    const QVector<Ids> amdAndNvidia = { { 0x1002, 0x73bf }, { 0x10de, 0x2684 } };
    QTest::newRow("vendor and device, the first line of a device counts")
        << database << amdAndNvidia << true
        << QStringList { "Advanced Micro Devices, Inc. [AMD/ATI] | Navi 21 [Radeon RX 6800/6800 XT "
                         "/ 6900 XT]",
               "NVIDIA Corporation | AD102 [GeForce RTX 4090]" };
    QTest::newRow("a device of another vendor, and a class's subclass, are not the device")
        << database << QVector<Ids> { { 0x10de, 0x73bf }, { 0x1234, 0x2684 } } << true
        << QStringList { "NVIDIA Corporation | ", " | " };
    // From here on mid(1) leaves one device to ask for, 10de with 2684.
    QTest::newRow("line ends of Windows, and blanks around the names")
        << QByteArray("10de   NVIDIA Corporation  \r\n\t2684 \tAD102  \r\n") << amdAndNvidia.mid(1)
        << true << QStringList { "NVIDIA Corporation | AD102" };
    QTest::newRow("no line end after the last line")
        << QByteArray("10de  NVIDIA Corporation\n\t2684  AD102") << amdAndNvidia.mid(1) << true
        << QStringList { "NVIDIA Corporation | AD102" };
    // A text without lines is accepted. Success says that the database could be read, not that a
    // name was found.
    QTest::newRow("an empty database")
        << QByteArray() << amdAndNvidia << true << QStringList { " | ", " | " };
    // What lspci's library refuses, it refuses whole: no name of it is used.
    QTest::newRow("nested three deep") << QByteArray("10de  NVIDIA Corporation\n\t\t\tnot a line\n")
                                       << amdAndNvidia.mid(1) << false << QStringList { " | " };
    QTest::newRow("a vendor without a name")
        << QByteArray("10de\n\t2684  AD102\n") << amdAndNvidia.mid(1) << false
        << QStringList { " | " };
    QTest::newRow("a vendor number of three digits")
        << QByteArray("10d  NVIDIA Corporation\n") << amdAndNvidia.mid(1) << false
        << QStringList { " | " };
    QTest::newRow("a device number that is not hexadecimal")
        << QByteArray("10de  NVIDIA Corporation\n\t26g4  AD102\n") << amdAndNvidia.mid(1) << false
        << QStringList { " | " };
    // The vendor and device asked for have both been read when the bad line comes, yet their names
    // must be given up.
    QTest::newRow("a subsystem without its second number")
        << QByteArray("10de  NVIDIA Corporation\n\t2684  AD102\n\t\t1043  ASUS\n")
        << amdAndNvidia.mid(1) << false << QStringList { " | " };
    // The device line is 1107 bytes long: a tab, four digits, two blanks and 1100 letters. The row
    // shows that the limit lies below that, not where it is.
    QTest::newRow("a line longer than lspci reads")
        << QByteArray("10de  NVIDIA Corporation\n\t2684  " + QByteArray(1100, 'x') + "\n")
        << amdAndNvidia.mid(1) << false << QStringList { " | " };
}

void tst_pciids::namesFromTheDatabase()
{
    QFETCH(QByteArray, text);
    QFETCH(QVector<Ids>, devices);
    QFETCH(bool, read);
    QFETCH(QStringList, names);

    QBuffer buffer(&text);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QVector<Names> found;
    // A refusal does not shorten the result: found still gets one entry per device, with both
    // names empty, which the refused rows expect as " | ".
    QCOMPARE(platform::pciids::namesFrom(buffer, devices, found), read);
    QStringList shown;
    for (const Names &name : found)
        shown << name.vendor + " | " + name.device;
    QCOMPARE(shown, names);
}

// The names lspci gives (its -mm form: class, vendor, device, quoted) for the devices of this
// machine, read from the same database: the program must read the system's database as lspci does.
void tst_pciids::theSystemsDatabaseAsLspciReadsIt()
{
    if (!QFile::exists("/usr/share/misc/pci.ids"))
        QSKIP("Debian's pci.ids is not installed");
    QProcess lspci;
    // The same list is asked for twice, once as numbers and once as names, because the numbers are
    // the input and the names the expected output. Line i of one must describe the same device as
    // line i of the other.
    lspci.start("lspci", { "-mm", "-n" });
    QProcess named;
    named.start("lspci", { "-mm", "-i", "/usr/share/misc/pci.ids" });
    if (!lspci.waitForFinished(10000) || lspci.exitCode() != 0 || !named.waitForFinished(10000))
        QSKIP("lspci cannot list this machine's devices");
    const QList<QByteArray> numbers = lspci.readAllStandardOutput().split('\n');
    const QList<QByteArray> words = named.readAllStandardOutput().split('\n');
    QVector<Ids> devices;
    QStringList expected;
    for (int i = 0; i < numbers.size() && i < words.size(); ++i) {
        // Splitting at the quotes puts the quoted fields at odd places: 00:00.0 "0300" "10de"
        // "2684" gives the class at 1, the vendor at 3 and the device at 5.
        const QList<QByteArray> idFields = numbers.at(i).split('"');
        const QList<QByteArray> nameFields = words.at(i).split('"');
        // The output ends with a line end, so the last piece of the split is empty and has too few
        // fields.
        if (idFields.size() < 6 || nameFields.size() < 6)
            continue;
        devices.append({ idFields.at(3).toInt(nullptr, 16), idFields.at(5).toInt(nullptr, 16) });
        // lspci writes "Vendor 1234" and "Device 0d57" where the database has no name.
        const QString vendor = QString::fromUtf8(nameFields.at(3));
        const QString device = QString::fromUtf8(nameFields.at(5));
        const bool vendorKnown = vendor != "Vendor " + QString::fromUtf8(idFields.at(3));
        const bool deviceKnown = device != "Device " + QString::fromUtf8(idFields.at(5));
        expected << (vendorKnown ? vendor : QString()) + " | " + (deviceKnown ? device : QString());
    }
    if (devices.isEmpty())
        QSKIP("this machine shows lspci no devices");
    QFile file("/usr/share/misc/pci.ids");
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVector<Names> found;
    QVERIFY(platform::pciids::namesFrom(file, devices, found));
    QStringList shown;
    for (const Names &name : found)
        shown << name.vendor + " | " + name.device;
    QCOMPARE(shown, expected);
}

QTEST_GUILESS_MAIN(tst_pciids)
#include "tst_pciids.moc"
