#include "platform/regfile.h"

#include <QtTest>

namespace {

QByteArray utf16(const QString &text)
{
    return QByteArray("\xFF\xFE", 2)
        + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

const char *const uninstallKey =
    "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa Render]";

} // namespace

class tst_regfile : public QObject
{
    Q_OBJECT

private slots:
    void readsWhatWindowsWrites_data();
    void readsWhatWindowsWrites();
    void refusesWhatIsNotAnExport_data();
    void refusesWhatIsNotAnExport();
    void writesWhatItReadsBack();
};

void tst_regfile::readsWhatWindowsWrites_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("expected");

    const QString v5 = QStringLiteral("Windows Registry Editor Version 5.00\r\n\r\n%1\r\n%2\r\n")
                           .arg(QLatin1String(uninstallKey));
    const QString base = QStringLiteral("Software/Microsoft/Windows/CurrentVersion/Uninstall/Vexa Render/");
    QTest::newRow("UTF-16 string")
        << utf16(v5.arg(QStringLiteral("\"DisplayName\"=\"Vexa Render 渲染器\"")))
        << base + "DisplayName" << QVariant(QStringLiteral("Vexa Render 渲染器"));
    QTest::newRow("escaped backslashes and quotes")
        << utf16(v5.arg(QStringLiteral("\"BenchmarkPath_2.9\"=\"C:\\\\Program Files\\\\Vexa \\\"R\\\"\\\\vexa.exe\"")))
        << base + "BenchmarkPath_2.9" << QVariant(QStringLiteral("C:\\Program Files\\Vexa \"R\"\\vexa.exe"));
    QTest::newRow("REGEDIT4 in UTF-8")
        << QStringLiteral("REGEDIT4\n\n%1\n\"DisplayVersion\"=\"2.9.0.0000\"\n").arg(QLatin1String(uninstallKey)).toUtf8()
        << base + "DisplayVersion" << QVariant(QStringLiteral("2.9.0.0000"));
    QTest::newRow("dword")
        << utf16(v5.arg(QStringLiteral("\"EstimatedSize\"=dword:0000ff10")))
        << base + "EstimatedSize" << QVariant(0xff10u);
    QTest::newRow("qword over a continued line")
        << utf16(v5.arg(QStringLiteral("\"HardwareInformation.qwMemorySize\"=hex(b):00,00,00,00,\\\r\n  02,00,00,00")))
        << base + "HardwareInformation.qwMemorySize" << QVariant(quint64(8589934592ull));
    QTest::newRow("unnamed value")
        << utf16(v5.arg(QStringLiteral("@=\"default text\"")))
        << base + "Default" << QVariant(QStringLiteral("default text"));
    QTest::newRow("value name holding a slash")
        << utf16(v5.arg(QStringLiteral("\"Release/Notes\"=\"x\"")))
        << base + "Release\\Notes" << QVariant(QStringLiteral("x"));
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
    QCOMPARE(back, values);
}

void tst_regfile::refusesWhatIsNotAnExport_data()
{
    QTest::addColumn<QByteArray>("file");
    const QByteArray good = QByteArray("Windows Registry Editor Version 5.00\r\n\r\n") + uninstallKey
        + "\r\n\"DisplayName\"=\"Vexa Render\"\r\n";
    QTest::newRow("junk") << QByteArray("\x01\x02garbage\xff", 11);
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("no header") << good.mid(good.indexOf('['));
    QTest::newRow("truncated inside a string") << good.left(good.size() - 8);
    QTest::newRow("UTF-16 cut in the middle of a character") << utf16(QString::fromUtf8(good)).left(51);
    QTest::newRow("UTF-16 without byte-order mark") << utf16(QString::fromUtf8(good)).mid(2);
    QTest::newRow("invalid UTF-8") << QByteArray(good).replace("Vexa Render\"", "Vexa \xC3\x28Render\"");
    QTest::newRow("value before any key")
        << QByteArray("Windows Registry Editor Version 5.00\r\n\"DisplayName\"=\"x\"\r\n");
    QTest::newRow("bad dword") << QByteArray(good).replace("\"Vexa Render\"\r\n", "dword:12345678901\r\n");
}

void tst_regfile::refusesWhatIsNotAnExport()
{
    QFETCH(QByteArray, file);
    QSettings::SettingsMap values;
    QVERIFY(!regfile::parse(file, values));
    QVERIFY(values.isEmpty());
}

void tst_regfile::writesWhatItReadsBack()
{
    QSettings::SettingsMap values;
    values.insert(QStringLiteral("Software/Vexa Render/DisplayName"), QStringLiteral("Vexa \"Render\" \\ 2.9"));
    values.insert(QStringLiteral("Software/Vexa Render/BenchmarkAgreeLicense"), QStringLiteral("true"));
    values.insert(QStringLiteral("Software/Vexa Render/Count"), 7u);
    values.insert(QStringLiteral("SYSTEM/Video/0000/HardwareInformation.qwMemorySize"), quint64(12884901888ull));
    values.insert(QStringLiteral("SYSTEM/Video/0000/Blob"), QByteArray("\x00\x01\xfe", 3));
    values.insert(QStringLiteral("SYSTEM/Video/0000/Names"), QStringList{QStringLiteral("a"), QStringLiteral("b")});
    const QByteArray bytes = regfile::serialize(QStringLiteral("HKEY_CURRENT_USER"), values);
    QVERIFY(bytes.startsWith("\xFF\xFE"));
    QSettings::SettingsMap back;
    QVERIFY(regfile::parse(bytes, back));
    QCOMPARE(back, values);
}

QTEST_GUILESS_MAIN(tst_regfile)
#include "tst_regfile.moc"
