/*
 * Checks the reading and writing of registry exports that serve as a settings store.
 * regfile::parse turns the bytes into a map with "/" between the parts of a key,
 * regfile::serialize writes a map as a new store, and regfile::update carries a changed map into
 * existing bytes while the other lines stay as they were. The tests chain these calls: they parse,
 * serialize and parse again, or parse, change the map, update and compare the bytes. The helpers
 * before the class encode the test stores and make results readable in failure messages.
 */
#include "platform/linux/regfile.h"

#include <QtTest>

namespace {

// Gives the text as UTF-16 behind a byte-order mark. size() counts 16-bit units, so twice that is
// the length in bytes. The units are copied in the machine's own order, which fits the mark FF FE
// on a little-endian machine.
QByteArray utf16(const QString &text)
{
    return QByteArray("\xFF\xFE", 2)
        + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

// A store as others leave it: comments, the unnamed value, expandable text, values of no type
// and of driver types, a hex value over two lines, names holding "/", keys with nothing in them
// and a key spelled twice.
const QString otherKeys = QStringLiteral(
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; the renderer's entry, as its installer left it\r\n"
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa Render]\r\n"
    "@=\"unnamed\"\r\n"
    "\"DisplayName\"=\"Vexa Render\"\r\n"
    "  \"DisplayVersion\"= \"2.9.0.0000\"\r\n"
    "\"InstallLocation\"=hex(2):43,00,3a,00,5c,00,00,00\r\n"
    "\"Marker\"=hex(0):\r\n"
    "\"Resources\"=hex(8):01,02,03,\\\r\n"
    "  04,05\r\n"
    "\"Release/Notes\"=\"see the site\"\r\n"
    "; end of the entry\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Vendor/Tool]\r\n"
    "\"Mode\"=dword:00000001\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Empty]\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\SOFTWARE\\vendor/tool\\Sub]\r\n");

// The renderer's key as the map spells it: without the hive, with "/" for the file's backslashes,
// and with a closing "/" so that a value name can be appended directly.
const QString vexaRender
    = QStringLiteral("Software/Microsoft/Windows/CurrentVersion/Uninstall/Vexa Render/");

// The text in one of the encodings a store may have: "utf16", "utf8" or "utf8 mark", with LF
// line ends where "lf" is added.
QByteArray encoded(QString text, const QString &encoding)
{
    // Line ends are changed before encoding, while the text is still a QString, so " lf" can
    // follow any of the encoding names.
    if (encoding.endsWith(QLatin1String(" lf")))
        text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    if (encoding.startsWith(QLatin1String("utf16")))
        return QByteArray("\xFF\xFE", 2)
            + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    return (encoding.startsWith(QLatin1String("utf8 mark")) ? QByteArray("\xEF\xBB\xBF")
                                                            : QByteArray())
        + text.toUtf8();
}

// Makes a store readable for failure messages and marks UTF-16, so that equal texts in different
// encodings still differ. Two bytes are the mark: a store of 6 bytes holds (6 - 2) / 2 = 2 units.
// An odd byte at the end is lost here, so equal results do not prove equal bytes.
QString readable(const QByteArray &bytes)
{
    if (!bytes.startsWith("\xFF\xFE"))
        return QString::fromUtf8(bytes);
    return QStringLiteral("(UTF-16) ")
        + QString::fromUtf16(
            reinterpret_cast<const char16_t *>(bytes.constData() + 2), (bytes.size() - 2) / 2);
}

// The same key as vexaRender, spelled as its line in the file. Both have to change together.
const char *const uninstallKey
    = "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa Render]";

} // namespace

class tst_regfile : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatWindowsWrites_data();
    void readsWhatWindowsWrites();
    void refusesWhatIsNotAnExport_data();
    void refusesWhatIsNotAnExport();
    void passesOverLinesThatSayNothing_data();
    void passesOverLinesThatSayNothing();
    void writesWhatItReadsBack();
    void writesTheUnnamedValueAsAt();
    void readsNamesAsTheRegistryDoes_data();
    void readsNamesAsTheRegistryDoes();
    void updateChangesOnlyWhatChanged_data();
    void updateChangesOnlyWhatChanged();
};

void tst_regfile::readsWhatWindowsWrites_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");

    // arg() replaces the lowest marker left in the text. This call fills %1 with the key line, and
    // v5.arg() in the rows below then fills %2 with the value line.
    const QString v5 = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n%1\r\n%2\r\n")
                           .arg(QLatin1String(uninstallKey));
    const QString base
        = QStringLiteral("Software/Microsoft/Windows/CurrentVersion/Uninstall/Vexa Render/");
    QTest::newRow("UTF-16 string")
        << utf16(v5.arg(QStringLiteral("\"DisplayName\"=\"Vexa Render 渲染器\"")))
        << base + "DisplayName" << QVariant(QStringLiteral("Vexa Render 渲染器"));
    // Two layers of escaping lie on top of each other: four backslashes in this source are two in
    // the store, and those read as one.
    QTest::newRow("escaped backslashes and quotes")
        << utf16(v5.arg(QStringLiteral(
               "\"BenchmarkPath_2.9\"=\"C:\\\\Program Files\\\\Vexa \\\"R\\\"\\\\vexa.exe\"")))
        << base + "BenchmarkPath_2.9"
        << QVariant(QStringLiteral("C:\\Program Files\\Vexa \"R\"\\vexa.exe"));
    QTest::newRow("REGEDIT4 in UTF-8")
        << QStringLiteral("REGEDIT4\n\n%1\n\"DisplayVersion\"=\"2.9.0.0000\"\n")
               .arg(QLatin1String(uninstallKey))
               .toUtf8()
        << base + "DisplayVersion" << QVariant(QStringLiteral("2.9.0.0000"));
    QTest::newRow("dword") << utf16(v5.arg(QStringLiteral("\"EstimatedSize\"=dword:0000ff10")))
                           << base + "EstimatedSize" << QVariant(0xff10u);
    // The bytes come lowest first, and the backslash at the line's end joins the next line to it.
    // Byte 4 is 02, so the number is 2 << 32 = 8589934592.
    QTest::newRow("qword over a continued line")
        << utf16(v5.arg(QStringLiteral(
               "\"HardwareInformation.qwMemorySize\"=hex(b):00,00,00,00,\\\r\n  02,00,00,00")))
        << base + "HardwareInformation.qwMemorySize" << QVariant(quint64(8589934592ull));
    // The file's "@" is found in the map under the name "Default".
    QTest::newRow("unnamed value") << utf16(v5.arg(QStringLiteral("@=\"default text\"")))
                                   << base + "Default" << QVariant(QStringLiteral("default text"));
    // As "/" separates keys in the map, one that belongs to a name becomes a backslash. Otherwise
    // "Release/Notes" would read as a value Notes in a key Release.
    QTest::newRow("value name holding a slash")
        << utf16(v5.arg(QStringLiteral("\"Release/Notes\"=\"x\""))) << base + "Release\\Notes"
        << QVariant(QStringLiteral("x"));
    // hex(2) holds UTF-16 text, low byte first: 61,00 is "a", 0d,00 and 0a,00 are the line end,
    // 62,00 is "b", and the closing 00,00 is not part of the value. The line end must also survive
    // being written back.
    QTest::newRow("expandable text holding a line feed")
        << utf16(v5.arg(QStringLiteral("\"Comments\"=hex(2):61,00,0d,00,0a,00,62,00,00,00")))
        << base + "Comments" << QVariant(QStringLiteral("a\r\nb"));
}

void tst_regfile::readsWhatWindowsWrites()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QVariant, expected);
    QSettings::SettingsMap values;
    QVERIFY(regfile::parse(file, values));
    QCOMPARE(values.value(key), expected);
    // Written back, as any change the program saves writes the whole file, it reads the same.
    QSettings::SettingsMap back;
    QVERIFY(regfile::parse(regfile::serialize(QStringLiteral("HKEY_CURRENT_USER"), values), back));
    // The whole map is compared, so an entry added or lost on the way shows as well as a changed
    // value.
    QCOMPARE(back, values);
}

void tst_regfile::refusesWhatIsNotAnExport_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("problem"); // the start of what the refusal says
    const QByteArray good = QByteArray("Windows Registry Editor Version 5.00\r\n\r\n")
        + uninstallKey + "\r\n\"DisplayName\"=\"Vexa Render\"\r\n";
    const QString text = QString::fromUtf8(good);
    QByteArray bigEndian("\xFE\xFF", 2);
    // Builds the text with the high byte of each unit first. The QByteArray of one byte makes "+"
    // join the two bytes; two chars would be added up as numbers.
    for (const QChar c : text)
        bigEndian += char(c.unicode() >> 8) + QByteArray(1, char(c.unicode() & 0xFF));
    // The length of 11 takes in the literal's closing zero byte after its ten written bytes.
    QTest::newRow("junk") << QByteArray("\x01\x02garbage\xff", 11)
                          << "line 1: bytes that are no text";
    QTest::newRow("empty") << QByteArray() << "line 1: no text but blanks";
    // The message quotes the first 40 characters of the line, which end here within "Windows".
    QTest::newRow("no header") << good.mid(good.indexOf('['))
                               << "line 1: \"[HKEY_CURRENT_USER\\Software\\Microsoft\\Wi\" is not "
                                  "the header of a registry export";
    QTest::newRow("blank lines, then no header")
        << QByteArray("\r\n\r\nREGEDIT5\r\n") << "line 3: \"REGEDIT5\" is not the header";
    // 51 bytes are the mark, 24 whole characters and half of the next one, so the text stops
    // before the version.
    QTest::newRow("UTF-16 cut in its header")
        << utf16(text).left(51) << "line 1: \"Windows Registry";
    QTest::newRow("UTF-16 without byte-order mark")
        << utf16(text).mid(2) << "line 1: UTF-16 without a byte-order mark";
    QTest::newRow("UTF-16 in big-endian order")
        << bigEndian << "line 1: UTF-16 with its bytes in big-endian order";
}

// A refusal must leave nothing behind that could be taken for a result: the map stays empty, and
// update refuses the same bytes and leaves its output empty. The reason is compared by its start,
// so the wording after that can change.
void tst_regfile::refusesWhatIsNotAnExport()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, problem);
    QSettings::SettingsMap values;
    QString why;
    QVERIFY(!regfile::parse(file, values, &why));
    QVERIFY(values.isEmpty());
    QVERIFY2(why.startsWith(problem), qPrintable(why));
    QByteArray updated;
    QVERIFY(!regfile::update(file, QStringLiteral("HKEY_CURRENT_USER"), values, updated));
    QVERIFY(updated.isEmpty());
}

void tst_regfile::passesOverLinesThatSayNothing_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QStringList>("names"); // the values read below the renderer's key
    // The store with the acceptance added; empty for one line more after the display name.
    QTest::addColumn<QByteArray>("accepted");

    const QByteArray head = QByteArray("Windows Registry Editor Version 5.00\r\n\r\n");
    const QByteArray entry = uninstallKey + QByteArray("\r\n\"DisplayName\"=\"Vexa Render\"\r\n");
    const QByteArray other = "[HKEY_CURRENT_USER\\Software\\Other]\r\n";
    const QStringList displayName { "DisplayName" };
    // Bad bytes in a later line cost only that line, whereas the junk in the refusal test stands
    // where the header belongs.
    QTest::newRow("a stray byte at the end")
        << head + entry + "\xff" << displayName << QByteArray();
    // One byte more makes the length odd, so the last UTF-16 unit is incomplete. Update must still
    // keep that byte.
    QTest::newRow("a stray byte at the end of a UTF-16 store")
        << utf16(QString::fromUtf8(head + entry)) + "\x0a" << displayName << QByteArray();
    QTest::newRow("random bytes in another program's key")
        << head + other + "\"Blob\"=\"\x9c\xfe\x01\xc3\x28\"\r\n\xf5\x80\x80\r\n" + entry
        << displayName << QByteArray();
    QTest::newRow("a string cut short in another key")
        << head + entry + other + "\"Cut\"=\"no end\r\n\"Kept\"=\"yes\"\r\n"
        << displayName << QByteArray();
    // A dword has up to eight hexadecimal digits. With eleven the value is left out, not cut down
    // to fit.
    QTest::newRow("a number too long for a dword")
        << head + entry + "\"Size\"=dword:12345678901\r\n"
        << displayName << QByteArray();
    QTest::newRow("a value before any key")
        << head + "\"Stray\"=\"x\"\r\n" + entry << displayName << QByteArray();
    QTest::newRow("a key without its bracket, and the values after it")
        << head + "[HKEY_CURRENT_USER\\Software\\Broken\r\n\"Lost\"=\"x\"\r\n" + entry
        << displayName << QByteArray();
    QTest::newRow("a value line of no form") << head + entry + "DisplayVersion 2.9\r\n"
                                             << displayName << QByteArray();
    // The unfinished value is not read. The new value goes after the display name and so before
    // this line, which needs no special treatment.
    QTest::newRow("a continued hex value at the end of the file")
        << head + entry + "\"Bytes\"=hex:01,02,\\" << displayName << QByteArray();
    // Here the new key has to go to the end, where the last line is still to be continued, and a
    // key line written next would be read as more of its bytes. The expected text therefore ends
    // the line and puts a lone ";" after it, before the blank line and the key.
    QTest::newRow("a continued hex value at the end, and a new key after it")
        << head + "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Bytes\"=hex:01,02,\\" << QStringList()
        << head + "[HKEY_CURRENT_USER\\Software\\Other]\r\n\"Bytes\"=hex:01,02,\\\r\n;\r\n\r\n"
            + uninstallKey + "\r\n\"BenchmarkAgreeLicense\"=\"true\"\r\n";
}

// A store is read although another program left lines in it that say nothing: they are passed
// over, and a value the program writes leaves them as they are, byte for byte.
void tst_regfile::passesOverLinesThatSayNothing()
{
    QFETCH(QByteArray, file);
    QFETCH(QStringList, names);
    QFETCH(QByteArray, accepted);
    QSettings::SettingsMap values;
    QVERIFY(regfile::parse(file, values));
    QStringList read;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        // Looks at the renderer's key alone and cuts off the prefix, so the names compare as they
        // stand in the file.
        if (it.key().startsWith(vexaRender))
            read.append(it.key().mid(vexaRender.size()));
    }
    QCOMPARE(read, names);
    if (names.contains("DisplayName"))
        QCOMPARE(values.value(vexaRender + "DisplayName").toString(), QString("Vexa Render"));

    const QString hive = QStringLiteral("HKEY_CURRENT_USER");
    QByteArray unchanged;
    // Updating with the map just parsed must give back the same bytes, including the lines that
    // parse passed over.
    QVERIFY(regfile::update(file, hive, values, unchanged));
    QCOMPARE(unchanged, file);
    // The map holds a bool, and the store gets it as the text "true".
    values.insert(vexaRender + "BenchmarkAgreeLicense", true);
    QByteArray updated;
    QVERIFY(regfile::update(file, hive, values, updated));
    // The line is inserted in the middle of the store, so the byte-order mark that utf16() puts in
    // front has to go.
    const QByteArray line = file.startsWith("\xFF\xFE")
        ? utf16(QStringLiteral("\"BenchmarkAgreeLicense\"=\"true\"\r\n")).mid(2)
        : QByteArray("\"BenchmarkAgreeLicense\"=\"true\"\r\n");
    // Exactly the one line more, after the renderer's display name.
    const QByteArray after = file.startsWith("\xFF\xFE")
        ? utf16(QStringLiteral("\"DisplayName\"=\"Vexa Render\"\r\n")).mid(2)
        : QByteArray("\"DisplayName\"=\"Vexa Render\"\r\n");
    // The new line follows the last value that could be read, so it comes before any unreadable
    // line below the display name. A store without a display name makes indexOf give -1 and this
    // position meaningless; such a row brings its own accepted text.
    const int at = file.indexOf(after) + after.size();
    QCOMPARE(updated, accepted.isEmpty() ? file.left(at) + line + file.mid(at) : accepted);
    QSettings::SettingsMap again;
    QVERIFY(regfile::parse(updated, again));
    QCOMPARE(again, values);
}

// Sends one map through serialize and parse with five kinds of value: text, 32-bit number, 64-bit
// number, bytes and a list of texts. They must come back with their kind, so the file has to
// record it. The first text holds quotes and a backslash to test the escaping.
void tst_regfile::writesWhatItReadsBack()
{
    QSettings::SettingsMap values;
    values.insert(QStringLiteral("Software/Vexa Render/DisplayName"),
        QStringLiteral("Vexa \"Render\" \\ 2.9"));
    values.insert(
        QStringLiteral("Software/Vexa Render/BenchmarkAgreeLicense"), QStringLiteral("true"));
    values.insert(QStringLiteral("Software/Vexa Render/Count"), 7u);
    // The number is 3 << 32, so a value cut to 32 bits would come back as 0.
    values.insert(QStringLiteral("SYSTEM/Video/0000/HardwareInformation.qwMemorySize"),
        quint64(12884901888ull));
    // The length is given because the first byte is zero and would otherwise end the literal at
    // once.
    values.insert(QStringLiteral("SYSTEM/Video/0000/Blob"), QByteArray("\x00\x01\xfe", 3));
    values.insert(QStringLiteral("SYSTEM/Video/0000/Names"),
        QStringList { QStringLiteral("a"), QStringLiteral("b") });
    const QByteArray bytes = regfile::serialize(QStringLiteral("HKEY_CURRENT_USER"), values);
    // A new store is written in UTF-16 with its mark.
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QSettings::SettingsMap back;
    QVERIFY(regfile::parse(bytes, back));
    QCOMPARE(back, values);
}

// "reg import" makes a value named Default of a quoted "Default"; the key's own value is "@".
void tst_regfile::writesTheUnnamedValueAsAt()
{
    QSettings::SettingsMap values;
    values.insert(vexaRender + "Default", QStringLiteral("unnamed"));
    values.insert(vexaRender + "DisplayName", QStringLiteral("Vexa Render"));
    const QString text = readable(regfile::serialize(QStringLiteral("HKEY_CURRENT_USER"), values));
    // The bracket in the searched text ties "@" to the line right after the key.
    QVERIFY2(text.contains(QLatin1String("]\r\n@=\"unnamed\"\r\n")), qPrintable(text));
    QVERIFY2(!text.contains(QLatin1String("\"Default\"")), qPrintable(text));
}

void tst_regfile::readsNamesAsTheRegistryDoes_data()
{
    QTest::addColumn<QString>("body"); // keys and values after the header
    QTest::addColumn<QVariantMap>("expected"); // every entry of the map; invalid: an empty key

    // The header is cut off because the test puts its own in front; the two characters kept before
    // the first bracket are a line end. A key without content appears as an entry ending in "/"
    // with an invalid value. The last key is spelled SOFTWARE\vendor/tool in the file but reads as
    // Software/Vendor\Tool, the spelling met first.
    QTest::newRow("the other keys")
        << otherKeys.mid(otherKeys.indexOf('[') - 2)
        << QVariantMap { { vexaRender + "Default", "unnamed" },
               { vexaRender + "DisplayName", "Vexa Render" },
               { vexaRender + "DisplayVersion", "2.9.0.0000" },
               { vexaRender + "InstallLocation", "C:\\" }, { vexaRender + "Marker", QByteArray() },
               { vexaRender + "Resources", QByteArray("\1\2\3\4\5") },
               { vexaRender + "Release\\Notes", "see the site" },
               { "Software/Vendor\\Tool/Mode", 1u }, { "Software/Empty/", QVariant() },
               { "Software/Vendor\\Tool/Sub/", QVariant() } };
    QTest::newRow("every spelling of a value reads as the first, with the last value")
        << "[HKEY_CURRENT_USER\\Software\\Vexa]\r\n\"Name\"=\"a\"\r\n\"NAME\"=\"b\"\r\n"
           "[HKEY_CURRENT_USER\\software\\VEXA]\r\n\"name\"=\"c\"\r\n"
        << QVariantMap { { "Software/Vexa/Name", "c" } };
    // {guid} has no value of its own, but the keys below it show that it exists, so it gets no
    // entry. The empty Video below it has nothing to show for it and gets one.
    QTest::newRow("a key that only holds an empty key")
        << "[HKEY_CURRENT_USER\\Video\\{guid}]\r\n[HKEY_CURRENT_USER\\Video\\{guid}\\0000]\r\n"
           "\"DriverDesc\"=\"card\"\r\n[HKEY_CURRENT_USER\\Video\\{guid}\\Video]\r\n"
        << QVariantMap { { "Video/{guid}/0000/DriverDesc", "card" },
               { "Video/{guid}/Video/", QVariant() } };
    // The removal names "a" and takes key A with everything below it, as letter case does not
    // count. The line "w"=- removes the value but not its key, so D stays as an empty key.
    QTest::newRow("a removed key and what was below it")
        << "[HKEY_CURRENT_USER\\A\\B]\r\n\"v\"=\"1\"\r\n[HKEY_CURRENT_USER\\A\\C]\r\n[-HKEY_"
           "CURRENT_USER\\a]\r\n"
           "[HKEY_CURRENT_USER\\D]\r\n\"w\"=\"2\"\r\n\"w\"=-\r\n"
        << QVariantMap { { "D/", QVariant() } };
    QTest::newRow("the whole hive removed")
        << "[HKEY_CURRENT_USER\\A]\r\n\"v\"=\"1\"\r\n[-HKEY_CURRENT_USER]\r\n"
        << QVariantMap {};
}

void tst_regfile::readsNamesAsTheRegistryDoes()
{
    QFETCH(QString, body);
    QFETCH(QVariantMap, expected);
    QSettings::SettingsMap values;
    QVERIFY(regfile::parse(
        encoded("Windows Registry Editor Version 5.00\r\n\r\n" + body, "utf16"), values));
    // Comparing whole maps also catches entries that should not be there, such as a removed key or
    // a second spelling.
    QCOMPARE(values, expected);
    // What a new store is written as reads the same.
    QSettings::SettingsMap back;
    // For this to hold, serialize has to write a key line for an empty key too, or the entries
    // ending in "/" would be missing.
    QVERIFY(regfile::parse(regfile::serialize(QStringLiteral("HKEY_CURRENT_USER"), values), back));
    QCOMPARE(back, values);
}

void tst_regfile::updateChangesOnlyWhatChanged_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("encoding");
    QTest::addColumn<QVariantMap>("changes"); // an invalid value removes the entry
    QTest::addColumn<QString>("after"); // "" for the text before, unchanged

    const QString license = vexaRender + "BenchmarkAgreeLicense";
    const QString lastValue = "\"Release/Notes\"=\"see the site\"\r\n";
    // replace() works in place, hence the copy of otherKeys. The new line goes between the last
    // value and the comment that closes the entry.
    const QString withLicense = QString(otherKeys).replace(
        lastValue, lastValue + "\"BenchmarkAgreeLicense\"=\"true\"\r\n");
    QTest::newRow("nothing changed") << otherKeys << "utf16" << QVariantMap {} << "";
    QTest::newRow("nothing changed, UTF-8 with LF")
        << otherKeys << "utf8 lf" << QVariantMap {} << "";
    QTest::newRow("a new value goes after the key's last value")
        << otherKeys << "utf16" << QVariantMap { { license, true } } << withLicense;
    QTest::newRow("a new value in UTF-8 with a mark and LF")
        << otherKeys << "utf8 mark lf" << QVariantMap { { license, true } } << withLicense;
    // The bool true and the stored text "true" count as the same value, so the line is left alone.
    QTest::newRow("a value that already reads as the one given")
        << withLicense << "utf16" << QVariantMap { { license, true } } << "";
    // The two blanks before the name stay. The blank after "=" goes, since everything from there
    // on is written anew.
    QTest::newRow("a changed value keeps its place, name and indent")
        << otherKeys << "utf16" << QVariantMap { { vexaRender + "DisplayVersion", "2.9.1.0000" } }
        << QString(otherKeys).replace("= \"2.9.0.0000\"", "=\"2.9.1.0000\"");
    // The map tells letter case apart, so after the insert it holds the old entry and the new one
    // side by side. Update has to see them as one value and write the one that was given anew.
    QTest::newRow("a value given in other letter case")
        << otherKeys << "utf16"
        << QVariantMap { { vexaRender.toLower() + "displayversion", "2.9.1.0000" } }
        << QString(otherKeys).replace("= \"2.9.0.0000\"", "=\"2.9.1.0000\"");
    QTest::newRow("the unnamed value changed")
        << otherKeys << "utf16" << QVariantMap { { vexaRender + "Default", "changed" } }
        << QString(otherKeys).replace("@=\"unnamed\"", "@=\"changed\"");
    // Both lines of the old value give way to one. A QByteArray does not carry the type 8, so the
    // changed value is written as plain hex, while an unchanged one keeps its hex(8).
    QTest::newRow("a value over two lines changed")
        << otherKeys << "utf16" << QVariantMap { { vexaRender + "Resources", QByteArray("\x0a") } }
        << QString(otherKeys).replace("hex(8):01,02,03,\\\r\n  04,05", "hex:0a");
    QTest::newRow("a value in a key named with a slash")
        << otherKeys << "utf16" << QVariantMap { { "Software/Vendor\\Tool/Mode", 2u } }
        << QString(otherKeys).replace("dword:00000001", "dword:00000002");
    // The map still has the entry "Software/Empty/" beside the new value, and update must not take
    // that for a second key. With no value to follow, the new line goes right below the key line.
    QTest::newRow("a value in an empty key")
        << otherKeys << "utf16" << QVariantMap { { "Software/Empty/First", "x" } }
        << QString(otherKeys).replace("Empty]\r\n", "Empty]\r\n\"First\"=\"x\"\r\n");
    // A new key goes to the end of the store, with a blank line before it.
    QTest::newRow("a value in a new key")
        << otherKeys << "utf16" << QVariantMap { { "Software/New Key/Count", 7u } }
        << otherKeys + "\r\n[HKEY_CURRENT_USER\\Software\\New Key]\r\n\"Count\"=dword:00000007\r\n";
    QTest::newRow("the unnamed value added to a key")
        << otherKeys << "utf16" << QVariantMap { { "Software/Empty/Default", "x" } }
        << QString(otherKeys).replace("Empty]\r\n", "Empty]\r\n@=\"x\"\r\n");
    QTest::newRow("a value removed")
        << otherKeys << "utf16" << QVariantMap { { vexaRender + "Marker", QVariant() } }
        << QString(otherKeys).remove("\"Marker\"=hex(0):\r\n");
    // The old last line first gets a line end, in the file's own LF, and the new last line is
    // again left without one.
    QTest::newRow("a new value after a last line without a line end")
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vexa]\n\"a\"=\"1\""
        << "utf8" << QVariantMap { { "Software/Vexa/b", "2" } }
        << "REGEDIT4\n\n[HKEY_CURRENT_USER\\Software\\Vexa]\n\"a\"=\"1\"\n\"b\"=\"2\"";
}

// Works as a program saving its settings would: parse the store, change the map, and let update
// carry the difference into the old bytes. An invalid value in changes stands for a removal.
void tst_regfile::updateChangesOnlyWhatChanged()
{
    QFETCH(QString, before);
    QFETCH(QString, encoding);
    QFETCH(QVariantMap, changes);
    QFETCH(QString, after);

    const QByteArray existing = encoded(before, encoding);
    QSettings::SettingsMap values;
    QVERIFY(regfile::parse(existing, values));
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.value().isValid())
            values.insert(it.key(), it.value());
        else
            values.remove(it.key());
    }
    QByteArray updated;
    QVERIFY(regfile::update(existing, QStringLiteral("HKEY_CURRENT_USER"), values, updated));
    // An empty text in the table stands for no change, and then the expected bytes are the very
    // ones that were read.
    const QByteArray expected = after.isEmpty() ? existing : encoded(after, encoding);
    // The texts first, for a failure one can read; then every byte.
    QCOMPARE(readable(updated), readable(expected));
    QCOMPARE(updated, expected);
}

QTEST_GUILESS_MAIN(tst_regfile)
#include "tst_regfile.moc"
