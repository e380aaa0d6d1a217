#include "run/inifile.h"

#include "testsupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// The int 5 as QSettings writes a typed value into an INI file.
const QByteArray typedFive = QByteArrayLiteral("Variant(\\0\\0\\0\\x2\\0\\0\\0\\x5)");

// The same value as it reads when taken as text.
QString typedFiveText()
{
    // The length is given because the text begins with a NUL, which would otherwise end it. Of the
    // eight bytes the first four hold the type and the last four the value 5.
    return QStringLiteral("@Variant(") + QString::fromLatin1("\0\0\0\x2\0\0\0\x5", 8)
        + QLatin1Char(')');
}

// The order matters: the expected lists in readsTexts_data() hold the version first and the
// environment second.
const QStringList configKeys { QStringLiteral("Version/InstallerVersion"),
    QStringLiteral("Environment/env") };

} // namespace

class tst_inifile : public QObject
{
    Q_OBJECT

private slots:
    void readsAsQSettingsDoes_data();
    void readsAsQSettingsDoes();
    void readsWhatQSettingsWrote();
    void readsTexts_data();
    void readsTexts();
};

// The rows hold no expected values, since QSettings supplies them at run time. A key may be listed
// just to see that both readers find nothing under it.
void tst_inifile::readsAsQSettingsDoes_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("keys");

    const QStringList av { QStringLiteral("A/v") };
    QTest::newRow("plain settings")
        << QByteArray("[Version]\nInstallerVersion=2.9.0.0000\n[Environment]\nenv=test\n")
        << configKeys;
    QTest::newRow("blanks, tabs and line ends")
        << QByteArray("\r\n  [A]  \r\n\t v \t=\t 2.9 x \t\r\nw=\\t \n")
        << QStringList { "A/v", "A/w" };
    // A semicolon within quotes belongs to the value. The key "#x" is asked for so that QSettings
    // decides whether that line is a comment.
    QTest::newRow("comments") << QByteArray(
        "; [A]\n;v=1\n[A] ; header\nv=2 ; note\nw=\"3 ; not a note\"\n#x=4\n")
                              << QStringList { "A/v", "A/w", "A/#x" };
    QTest::newRow("quotes") << QByteArray(
        "[A]\nv=\"  a, b  \"\nw=pre \"mid\" post \nx=\"q\"  \"r\"\n"
        "y=\"open\nz=still\n")
                            << QStringList { "A/v", "A/w", "A/x", "A/y", "A/z" };
    // Mixes known, unknown and incomplete escapes, an octal \101, a character built from two
    // surrogate escapes, and numbers such as \x100041 that do not fit a 16-bit QChar.
    QTest::newRow("escapes") << QByteArray(
        "[A]\nv=C:\\\\Vexa \\\"R\\\" \\a\\b\\f\\n\\r\\t\\v\\?\\'\\q|\\101\\0|\\x4e2D\\x\n"
        "w=\\xd83d\\xde00 \\777 \\x100041\n")
                             << QStringList { "A/v", "A/w" };
    // The backslash is followed by a line feed, by a carriage return with line feed, and at the
    // end by nothing at all.
    QTest::newRow("continued lines")
        << QByteArray("[A]\nv=abc \\\n  def\\\r\n\\\nghi\nw=\"q\\\nr\"\nx=end\\")
        << QStringList { "A/v", "A/w", "A/x" };
    // An unquoted comma makes QSettings return a list, and toString() on a list of several entries
    // is empty. So "a, b" is expected to read as empty text, not as it stands.
    QTest::newRow("lists") << QByteArray("[A]\nv=a, b\nw=a,\nx=\\,\ny=\"a\", \"b\"\n")
                           << QStringList { "A/v", "A/w", "A/x", "A/y" };
    // Well-formed sizes, points and rectangles become geometry values in QSettings, and those have
    // no text. The near misses beside them, such as a rectangle of three numbers, show where that
    // rule ends.
    QTest::newRow("Qt's own forms")
        << QByteArray("[A]\na=@String(s)\nb=@ByteArray(b)\nc=@@at\nd=@Size(1 2)\ne=@Size(1  2)\n"
                      "f=@Point(1 2)\ng=@Rect(1 2 3 4)\nh=@Rect(1 2 3)\ni=@Invalid()\nj=@Foo(x)\n"
                      "k=\\x40String(\\x41)\nl=@String(open\nm=@Rect(0 )0 1 2)\n")
        << QStringList { "A/a", "A/b", "A/c", "A/d", "A/e", "A/f", "A/g", "A/h", "A/i", "A/j",
               "A/k", "A/l", "A/m" };
    // In QSettings [General] means no group at all, while [%General] is the group really called
    // General. Hence "g" and "General/h" are the keys to ask for, and "General/g" is a miss.
    QTest::newRow("keys without a section")
        << QByteArray("top=1\n[General]\ng=2\n[%General]\nh=3\n[general]\ni=4\n")
        << QStringList { "top", "g", "General/h", "i", "General/top", "General/g" };
    // The section [A] is opened twice and continues the first one, so A/v ends as 3 while B/v
    // keeps its own value.
    QTest::newRow("the last of a key twice")
        << QByteArray("[A]\nv=1\nv=2\n[B]\nv=x\n[A]\nv=3\n") << QStringList { "A/v", "B/v" };
    // A backslash in a section or key name separates groups and is asked for as "/", but one
    // encoded as %5C remains a backslash.
    QTest::newRow("encoded names")
        << QByteArray("[Install%20Dir]\nPath%20Name=1\nk%E9=2\n[%U4E2D]\n%U952E=3\n[A]\na%5Cb=4\n"
                      "[A\\B]\nv=7\n[C]\nD\\e=8\n")
        << QStringList { "Install Dir/Path Name", QString::fromUtf8("Install Dir/ké"),
               QString::fromUtf8("中/键"), "A/a\\b", "A/B/v", "C/D/e" };
    // An equals sign within quotes or after a backslash does not end the key, so the first line
    // splits at its second free "=".
    QTest::newRow("quotes and escapes in keys")
        << QByteArray("[A]\nk\"=x\"=1\na\\=b=2\n\"q\"=3\nc;d=4\n")
        << QStringList { "A/k\"=x\"", "A/a/=b", "A/\"q\"", "A/c" };
    // The same names are asked for with and without a group, so a value is noticed wherever
    // QSettings puts it after a damaged header.
    QTest::newRow("broken sections")
        << QByteArray("\f[E]\n\va=1\nb\v=2\nc\f=3\n[A\nv=1\n[B]junk\nv=2\n[ C "
                      "]\nv=3\n[D;x]\nv=4\nnoequals\n[]]x\nv=5\n[\vF\f]\nv=6\n")
        << QStringList { "A/v", "B/v", "C/v", "D/v", "v", "a", "b", "c", "E/a", "F/v" };
    QTest::newRow("a byte order mark") << QByteArray("\xef\xbb\xbf[A]\nv=1\n") << av;
    // The length is passed on its own, as the bytes would otherwise end at the NUL.
    QTest::newRow("a NUL byte") << QByteArray("[A]\nv=a\0b\n", 11) << av;
}

// Any file the renderer may have written reads as it did through QSettings.
void tst_inifile::readsAsQSettingsDoes()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, keys);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    QVERIFY(testsupport::writeFile(path, ini));
    const QSettings settings(path, QSettings::IniFormat);
    QStringList expected;
    for (const QString &key : keys)
        expected.append(settings.value(key).toString());
    // Qt's QSettings on Windows reads a backslash in a key of the file ("a%5Cb") as a group
    // separator, which it is not on Linux; the reader keeps the Linux reading on both.
    if (QSysInfo::productType() == QLatin1String("windows"))
        QEXPECT_FAIL(
            "encoded names", "QSettings on Windows splits a key at an encoded backslash", Continue);
    QCOMPARE(inifile::readTexts(path, keys, 1024), expected);
}

void tst_inifile::readsWhatQSettingsWrote()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    // Chosen to need escaping when written: blanks at the ends, a comma, quotes, a line feed,
    // letters outside Latin-1, texts starting with an at sign, and a group named General.
    const QHash<QString, QString> written {
        { QStringLiteral("Version/InstallerVersion"), QStringLiteral("2.9.0.0000") },
        { QStringLiteral("Environment/env"), QStringLiteral("cn") },
        { QStringLiteral("Install Dir/Path"), QString::fromUtf8("D:\\渲染器\\Vexa Render é") },
        { QString::fromUtf8("分组/键 名"), QStringLiteral("  a, \"b\";\tc\n") },
        { QStringLiteral("top"), QStringLiteral("@Variant(x)") },
        { QStringLiteral("General/g"), QStringLiteral("@@") },
    };
    {
        // The object is destroyed at the end of this block, which writes the file. Reading it
        // inside the block could find nothing on disk.
        QSettings settings(path, QSettings::IniFormat);
        for (auto it = written.cbegin(); it != written.cend(); ++it)
            settings.setValue(it.key(), it.value());
    }
    // A QHash has no fixed order, so the expected list is built from this same list of keys to
    // keep both in step.
    const QStringList keys = written.keys();
    QStringList expected;
    for (const QString &key : keys)
        expected.append(written.value(key));
    QCOMPARE(inifile::readTexts(path, keys, 4096), expected);
}

void tst_inifile::readsTexts_data()
{
    QTest::addColumn<QByteArray>("ini"); // null: no file at all
    QTest::addColumn<qint64>("sizeLimit");
    QTest::addColumn<QStringList>("values");

    const QByteArray config("[Version]\nInstallerVersion=2.9.0.0000\n[Environment]\nenv=test\n");
    const QStringList both { QStringLiteral("2.9.0.0000"), QStringLiteral("test") };
    QTest::newRow("both keys") << config << qint64(1024) << both;
    QTest::newRow("one key missing") << QByteArray("[Environment]\nenv=cn\n") << qint64(1024)
                                     << QStringList { QString(), QStringLiteral("cn") };
    // The limit itself is still allowed; one byte more, as in the next row, makes the whole file
    // count as absent and not as cut short.
    QTest::newRow("exactly at the limit") << config << qint64(config.size()) << both;
    QTest::newRow("over the limit")
        << config << qint64(config.size() - 1) << QStringList { QString(), QString() };
    QTest::newRow("no file") << QByteArray() << qint64(1024)
                             << QStringList { QString(), QString() };
    // Escapes under a key that was not asked for must not disturb the two that were.
    QTest::newRow("a Chinese path in another key")
        << "[Install]\nPath=D:\\\\\\x6e32\\x67d3\\x5668\n" + config << qint64(1024) << both;
    QTest::newRow("group and key in other letter case")
        << QByteArray("[version]\ninstallerversion=2.9.0.0000\n[ENVIRONMENT]\nENV=test\n")
        << qint64(1024) << both;
    // Names that differ only in letter case are one key, so the later 2.9.0.0000 replaces
    // 2.8.0.0000.
    QTest::newRow("the last of the spellings")
        << QByteArray("[Version]\nInstallerVersion=2.8.0.0000\n[Environment]\nenv=test\n"
                      "[VERSION]\ninstallerVersion=2.9.0.0000\n")
        << qint64(1024) << both;
    // %76 is "v" and %56 is "V": names are decoded first and compared without regard to case
    // afterwards.
    QTest::newRow("letter case of an encoded name")
        << QByteArray("[%76ersion]\nInstaller%56ersion=2.9.0.0000\n[Environment]\nENV=test\n")
        << qint64(1024) << both;
    // QSettings took these bytes as Latin-1.
    QTest::newRow("UTF-8 bytes") << QByteArray("[Environment]\nenv=\xe4\xb8\xad\xe6\x96\x87\n")
                                 << qint64(1024)
                                 << QStringList { QString(), QString::fromUtf8("中文") };

    // QSettings would rebuild these as the int 5; they stay text.
    const QStringList typed { typedFiveText(), QString() };
    QTest::newRow("a typed value") << "[Version]\nInstallerVersion=@" + typedFive + "\n"
                                   << qint64(1024) << typed;
    QTest::newRow("a typed value elsewhere in the file") << config + "[Other]\nw=@" + typedFive
            + "\n" << qint64(1024) << both;
    // The quoted pieces are joined to "@Variant(", so looking for that word in the raw bytes of
    // the file would not find it.
    QTest::newRow("split by quotes")
        << QByteArray("[Version]\nInstallerVersion=\"@Vari\"\"ant(\\0\\0\\0\\x2\\0\\0\\0\\x5)\"\n")
        << qint64(1024) << typed;
    // The unknown escape \q vanishes and leaves "@Variant(". QByteArrayLiteral takes its length
    // from the literal, so the raw NUL bytes are kept.
    QTest::newRow("split by an unknown escape")
        << QByteArrayLiteral("[Version]\nInstallerVersion=@Var\\qiant(\0\0\0\x2\0\0\0\x5)\n")
        << qint64(1024) << typed;
    QTest::newRow("split over a continued line")
        << QByteArrayLiteral("[Version]\nInstallerVersion=@Vari\\\r\nant(\0\0\0\x2\0\0\0\x5)\n")
        << qint64(1024) << typed;
    // typedFive starts after the at sign, so the sign can be spelled in another way here. The V
    // that follows is no hexadecimal digit and ends the escape.
    QTest::newRow("at sign as a hexadecimal escape") << "[Version]\nInstallerVersion=\\x40"
            + typedFive + "\n" << qint64(1024) << typed;
    // Octal 100 is 64, the code of the at sign.
    QTest::newRow("at sign as an octal escape") << "[Version]\nInstallerVersion=\\100" + typedFive
            + "\n" << qint64(1024) << typed;
    // Other values from a data stream stay text as well: ten characters up to the bracket, two
    // NULs and the closing bracket make 13.
    QTest::newRow("a date from a stream")
        << QByteArray("[Version]\nInstallerVersion=@DateTime(\\0\\0)\n") << qint64(1024)
        << QStringList { QString::fromLatin1("@DateTime(\0\0)", 13), QString() };
}

void tst_inifile::readsTexts()
{
    QFETCH(QByteArray, ini);
    QFETCH(qint64, sizeLimit);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("config.ini"));
    // A null array writes no file, so the reader meets a path that does not exist.
    if (!ini.isNull())
        QVERIFY(testsupport::writeFile(path, ini));
    QTEST(inifile::readTexts(path, configKeys, sizeLimit), "values");
}

QTEST_GUILESS_MAIN(tst_inifile)
#include "tst_inifile.moc"
