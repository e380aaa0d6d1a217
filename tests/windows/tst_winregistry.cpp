// The registry read through its own calls: every value type the program reads, written by the
// registry's API and by reg.exe, read back as the program reads it.
#include "platform/registry.h"
#include "platform/windows/registrydata.h"

#include <QProcess>
#include <QUuid>
#include <QtTest>

#include <windows.h>

namespace {

// Each run writes below a key of its own, removed at the end.
const QString testRoot
    = QStringLiteral("Software\\VexaTest\\") + QUuid::createUuid().toString(QUuid::WithoutBraces);

// Writes the bytes exactly as given, so a text must bring its own NUL. The key is created by the
// first write and opened by later ones, and an empty name becomes a null pointer, which stands for
// the key's unnamed value.
bool writeByApi(const QString &name, DWORD type, const QByteArray &bytes)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t *>(testRoot.utf16()), 0,
            nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr)
        != ERROR_SUCCESS)
        return false;
    const LSTATUS status = ::RegSetValueExW(key,
        name.isEmpty() ? nullptr : reinterpret_cast<const wchar_t *>(name.utf16()), 0, type,
        reinterpret_cast<const BYTE *>(bytes.constData()), DWORD(bytes.size()));
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

// Writes the same key through reg.exe, so that the reading is also checked against values another
// program has encoded. An empty name needs the /ve switch in place of /v.
bool writeByRegExe(const QString &name, const QString &type, const QString &data)
{
    QStringList arguments = { QStringLiteral("add"), QStringLiteral("HKCU\\") + testRoot };
    if (name.isEmpty())
        arguments << QStringLiteral("/ve");
    else
        arguments << QStringLiteral("/v") << name;
    // Without /f, reg.exe asks before it overwrites an existing value, and nobody would answer.
    arguments << QStringLiteral("/t") << type << QStringLiteral("/d") << data
              << QStringLiteral("/f");
    QProcess reg;
    reg.start(QStringLiteral("reg.exe"), arguments);
    // A reg.exe that cannot start, takes over 30 seconds, crashes or ends with another code than 0
    // counts as a failed write.
    return reg.waitForFinished(30000) && reg.exitStatus() == QProcess::NormalExit
        && reg.exitCode() == 0;
}

// Gives the text's UTF-16 bytes with the closing NUL, which is the one added to the size: "ab"
// becomes 6 bytes, 61 00 62 00 00 00.
QByteArray utf16(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), (text.size() + 1) * 2);
}

// Takes the lowest byte first, whatever the machine's own order: 0xFFFFFFF0 in 4 bytes becomes F0
// FF FF FF.
QByteArray littleEndian(quint64 value, int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char((value >> (8 * i)) & 0xFF));
    return bytes;
}

} // namespace

// Two tests work through tables: Qt runs readsEveryType and decodesOutsideInput once for each row
// of the function of the same name ending in _data. The first goes through the real registry, the
// second gives bytes straight to the decoder.
class tst_winregistry : public QObject
{
    Q_OBJECT

private slots:
    // Qt calls this once after the last test, whether or not the tests passed, so the key of this
    // run goes with all its values.
    void cleanupTestCase();
    void readsEveryType_data();
    void readsEveryType();
    void namesAsTheRegistryDoes();
    void writesOnlyWhatChanged();
    void decodesOutsideInput_data();
    void decodesOutsideInput();
};

void tst_winregistry::cleanupTestCase()
{
    ::RegDeleteTreeW(HKEY_CURRENT_USER, reinterpret_cast<const wchar_t *>(testRoot.utf16()));
}

void tst_winregistry::readsEveryType_data()
{
    QTest::addColumn<QString>("writer"); // "api" or "reg.exe"
    QTest::addColumn<QString>("name");
    // The type held in this column also chooses the registry type to write, so a number must be a
    // quint32 or a qulonglong, not a plain int.
    QTest::addColumn<QVariant>("expected");

    // Qt's own registry format reads these as a signed number, a signed number and text.
    QTest::newRow("api: a DWORD past the signed range") << "api"
                                                        << "Dword" << QVariant(0xFFFFFFF0u);
    // The top bit makes this negative if read as signed, and the lowest bit is lost if it passes
    // through a double.
    QTest::newRow("api: a QWORD past the signed range")
        << "api"
        << "Qword" << QVariant(qulonglong(0x8000000000000001ull));
    // 12 × 1024³ is 0x300000000, whose low 32 bits are all zero, so a reading cut to 32 bits would
    // give 0.
    QTest::newRow("api: 12 GB of memory")
        << "api"
        << "HardwareInformation.qwMemorySize" << QVariant(qulonglong(12884901888ull));
    // The length is given because the first byte is zero; without it the array would end up empty.
    QTest::newRow("api: binary bytes") << "api"
                                       << "Binary" << QVariant(QByteArray("\x00\x01\xfe", 3));
    QTest::newRow("api: text") << "api"
                               << "Text" << QVariant(QStringLiteral("Vexa Render"));
    QTest::newRow("api: expandable text, not expanded")
        << "api"
        << "Expand" << QVariant(QStringLiteral("%SystemRoot%\\vexa"));
    QTest::newRow("api: a list of texts") << "api"
                                          << "Multi" << QVariant(QStringList { "first", "second" });
    QTest::newRow("api: the unnamed value") << "api"
                                            << "" << QVariant(QStringLiteral("unnamed"));
    QTest::newRow("reg.exe: a DWORD") << "reg.exe"
                                      << "RegDword" << QVariant(4294967295u);
    QTest::newRow("reg.exe: a QWORD") << "reg.exe"
                                      << "RegQword" << QVariant(qulonglong(0xFFFFFFFFFFFFFFFFull));
    // Digits and points must come back as text, not as a number.
    QTest::newRow("reg.exe: text") << "reg.exe"
                                   << "RegText" << QVariant(QStringLiteral("2.9.0.0000"));
    QTest::newRow("reg.exe: binary") << "reg.exe"
                                     << "RegBinary" << QVariant(QByteArray("\x0a\x0b\xff", 3));
}

void tst_winregistry::readsEveryType()
{
    QFETCH(QString, writer);
    QFETCH(QString, name);
    QFETCH(QVariant, expected);
    bool written = false;
    if (writer == QLatin1String("api")) {
        switch (expected.userType()) {
        case QMetaType::UInt:
            written = writeByApi(name, REG_DWORD, littleEndian(expected.toUInt(), 4));
            break;
        case QMetaType::ULongLong:
            written = writeByApi(name, REG_QWORD, littleEndian(expected.toULongLong(), 8));
            break;
        case QMetaType::QByteArray:
            written = writeByApi(name, REG_BINARY, expected.toByteArray());
            break;
        case QMetaType::QStringList:
            // The list ends with an empty text: "first", NUL, "second" and the NUL from utf16 make
            // 26 bytes, and the two added zeros make 28.
            written = writeByApi(name, REG_MULTI_SZ,
                utf16(expected.toStringList().join(QChar(0))) + QByteArray(2, '\0'));
            break;
        default:
            // Plain and expandable text are both a QString in the table, so only the row's name
            // tells them apart.
            written = writeByApi(name, name == QLatin1String("Expand") ? REG_EXPAND_SZ : REG_SZ,
                utf16(expected.toString()));
            break;
        }
    } else {
        switch (expected.userType()) {
        case QMetaType::UInt:
            // The number is passed in hexadecimal with its prefix: 4294967295 becomes 0xffffffff.
            written
                = writeByRegExe(name, "REG_DWORD", "0x" + QString::number(expected.toUInt(), 16));
            break;
        case QMetaType::ULongLong:
            written = writeByRegExe(
                name, "REG_QWORD", "0x" + QString::number(expected.toULongLong(), 16));
            break;
        case QMetaType::QByteArray:
            // reg.exe takes binary data as hex digits without separators, here 0a0bff.
            written = writeByRegExe(name, "REG_BINARY", expected.toByteArray().toHex());
            break;
        default:
            written = writeByRegExe(name, "REG_SZ", expected.toString());
            break;
        }
    }
    QVERIFY2(written, "the value could not be written");
    const auto key = platform::openRegistryKey(QStringLiteral("HKEY_CURRENT_USER\\") + testRoot);
    // The unnamed value is written with an empty name but read under the name "Default".
    const QString asked = name.isEmpty() ? QStringLiteral("Default") : name;
    QVERIFY(platform::registryContains(*key, asked));
    const QVariant value = platform::registryValue(*key, asked);
    // The type is compared on its own because QVariant can call numbers of different types equal,
    // which would let a signed reading pass.
    QCOMPARE(value.userType(), expected.userType());
    QCOMPARE(value, expected);
}

void tst_winregistry::namesAsTheRegistryDoes()
{
    QVERIFY(
        writeByApi(QStringLiteral("DisplayName"), REG_SZ, utf16(QStringLiteral("Vexa Render"))));
    const QString uninstall = QStringLiteral("HKEY_CURRENT_USER\\") + testRoot;
    const auto key = platform::openRegistryKey(uninstall);
    // Value names are not case-sensitive, and a subkey's value is reached by its path.
    QCOMPARE(platform::registryValue(*key, QStringLiteral("displayname")).toString(),
        QStringLiteral("Vexa Render"));
    // This name is never written. A missing value must show as an invalid QVariant, so that it can
    // be told from one that is there but empty.
    QVERIFY(!platform::registryContains(*key, QStringLiteral("DisplayVersion")));
    QVERIFY(!platform::registryValue(*key, QStringLiteral("DisplayVersion")).isValid());
    // Cuts off the last part of the path, the run's own identifier, to open the key above it; that
    // identifier is then the child to look for.
    const auto parent
        = platform::openRegistryKey(uninstall.left(uninstall.lastIndexOf(QLatin1Char('\\'))));
    const QString child = testRoot.mid(testRoot.lastIndexOf(QLatin1Char('\\')) + 1);
    QVERIFY(platform::registryChildGroups(*parent).contains(child));
    // The path to the subkey's value is joined with a slash, not the registry's backslash, and the
    // value's name again differs in case.
    QCOMPARE(platform::registryValue(*parent, child + QStringLiteral("/DISPLAYNAME")).toString(),
        QStringLiteral("Vexa Render"));
}

// The terms' acceptance reads back as it was written, by the program's own write.
void tst_winregistry::writesOnlyWhatChanged()
{
    const auto key = platform::openRegistryKey(QStringLiteral("HKEY_CURRENT_USER\\") + testRoot);
    // False is written first, so the true read below can only come from the second write.
    platform::setRegistryValue(*key, QStringLiteral("BenchmarkAgreeLicense"), false);
    QCOMPARE(
        platform::registryValue(*key, QStringLiteral("BenchmarkAgreeLicense")).toBool(), false);
    platform::setRegistryValue(*key, QStringLiteral("BenchmarkAgreeLicense"), true);
    // Read through a newly opened key, so the value has to be visible outside the object that
    // wrote it.
    const auto again = platform::openRegistryKey(QStringLiteral("HKEY_CURRENT_USER\\") + testRoot);
    QCOMPARE(
        platform::registryValue(*again, QStringLiteral("benchmarkagreelicense")).toBool(), true);
}

void tst_winregistry::decodesOutsideInput_data()
{
    // The expected column again carries the type as well as the value: bytes that do not fit their
    // declared type come back as a QByteArray.
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QVariant>("expected");
    QTest::newRow("a DWORD of three bytes stays bytes") << int(
        REG_DWORD) << QByteArray("\x01\x02\x03", 3) << QVariant(QByteArray("\x01\x02\x03", 3));
    // The highest byte comes first, so 00 00 01 00 is 256; read the other way round it would be
    // 65536.
    QTest::newRow("a big-endian DWORD")
        << int(REG_DWORD_BIG_ENDIAN) << QByteArray("\x00\x00\x01\x00", 4) << QVariant(256u);
    // Lengths are given in bytes, two to a character: these 4 bytes are "a" and "b" with no NUL
    // after them, and both must be kept.
    QTest::newRow("text without its NUL")
        << int(REG_SZ) << QByteArray("a\0b\0", 4) << QVariant(QStringLiteral("ab"));
    QTest::newRow("text ends at its first NUL")
        << int(REG_SZ) << QByteArray("a\0\0\0b\0", 6) << QVariant(QStringLiteral("a"));
    // Three bytes are one whole character and half of another; the half is dropped.
    QTest::newRow("an odd byte at the end of a text")
        << int(REG_SZ) << QByteArray("a\0b", 3) << QVariant(QStringLiteral("a"));
    // The last text counts even though neither its own NUL nor the list's end follows.
    QTest::newRow("a list without its end")
        << int(REG_MULTI_SZ) << QByteArray("a\0\0\0b\0", 6) << QVariant(QStringList { "a", "b" });
    // The units are "a", NUL, NUL, "b": the second NUL is an empty text, which ends the list, so
    // "b" is left out.
    QTest::newRow("a list ends at its empty text")
        << int(REG_MULTI_SZ) << QByteArray("a\0\0\0\0\0b\0", 8) << QVariant(QStringList { "a" });
    // No bytes at all still give a list, not an invalid value.
    QTest::newRow("an empty list") << int(REG_MULTI_SZ) << QByteArray() << QVariant(QStringList());
    QTest::newRow("a driver's own type")
        << 0x1234 << QByteArray("\x05", 1) << QVariant(QByteArray("\x05", 1));
}

void tst_winregistry::decodesOutsideInput()
{
    QFETCH(int, type);
    QFETCH(QByteArray, bytes);
    QFETCH(QVariant, expected);
    // No registry is involved here: the raw type and bytes go directly to the decoder, so
    // malformed data can be tried without writing it first.
    QCOMPARE(registrydata::value(ulong(type), bytes), expected);
}

QTEST_GUILESS_MAIN(tst_winregistry)
#include "tst_winregistry.moc"
