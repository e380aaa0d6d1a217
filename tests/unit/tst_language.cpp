/*
 * Checks three steps between a user's locale settings and the Chinese translation: which locale
 * name the environment variables give, which identifier that name maps to, and which identifiers
 * turn the translation on. The steps are tested separately with literal inputs, so the result of
 * one does not feed the next, and the variables' values are passed as arguments instead of being
 * read from the process. The tests come in pairs: Qt Test calls the function ending in _data to
 * build a table, then runs its partner once per row, which fetches the columns by name and
 * compares one result.
 */
#include "app/startup.h"
#include "platform/linux/languageid.h"

#include <QtTest>

// Which language identifier a user's locale gives, and which identifiers get the translation.
class tst_language : public QObject
{
    Q_OBJECT

private slots:
    void fromLocaleName_data();
    void fromLocaleName();
    void chineseTranslation_data();
    void chineseTranslation();
    void messagesLocale_data();
    void messagesLocale();
};

void tst_language::fromLocaleName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("id");

    // An identifier keeps the language in its low ten bits and the territory variant above them.
    // The five Chinese territories share 0x04 and differ in the variant: 0x0804 is 2 << 10 | 0x04,
    // and 0x1404 is 5 << 10 | 0x04.
    QTest::newRow("Taiwan") << "zh_TW.UTF-8" << 0x0404;
    QTest::newRow("People's Republic") << "zh_CN.UTF-8" << 0x0804;
    QTest::newRow("Hong Kong") << "zh_HK" << 0x0C04;
    QTest::newRow("Singapore") << "zh_SG.GB2312" << 0x1004;
    QTest::newRow("Macao") << "zh_MO.UTF-8" << 0x1404;
    QTest::newRow("bare Chinese") << "zh" << 0x0004;
    // A known language with a territory that has no variant for it falls back to variant 0, so the
    // answer is 0x0004 and neither an English identifier nor 0x1000.
    QTest::newRow("Chinese elsewhere is neutral") << "zh_US.UTF-8" << 0x0004;
    QTest::newRow("Taiwan in Big5") << "zh_TW.Big5" << 0x0404;
    QTest::newRow("letter case of a hand-written name") << "ZH_cn.utf8" << 0x0804;
    QTest::newRow("hyphen form") << "zh-CN" << 0x0804;
    QTest::newRow("US English") << "en_US.UTF-8" << 0x0409;
    QTest::newRow("British English") << "en_GB.UTF-8" << 0x0809;
    QTest::newRow("bare English") << "en" << 0x0009;
    QTest::newRow("German with modifier") << "de_DE@euro" << 0x0407;
    QTest::newRow("Swiss German") << "de_CH.UTF-8" << 0x0807;
    QTest::newRow("Japanese") << "ja_JP.eucJP" << 0x0411;
    QTest::newRow("Japanese elsewhere is neutral") << "ja_US.UTF-8" << 0x0011;
    QTest::newRow("bare Norwegian Bokmal") << "nb" << 0x0014;
    QTest::newRow("three-letter language") << "fil_PH" << 0x0464;
    QTest::newRow("codeset without territory") << "en.UTF-8" << 0x0009;
    QTest::newRow("codeset and modifier") << "de_CH.UTF-8@euro" << 0x0807;
    QTest::newRow("modifier without territory") << "ja@cjknarrow" << 0x0011;
    // The language part must have two or three letters: fil_PH above gets its own identifier,
    // while engl_US and e_US get 0x1000, the answer for names that cannot be mapped.
    QTest::newRow("four-letter language") << "engl_US" << 0x1000;
    QTest::newRow("one-letter language") << "e_US" << 0x1000;
    QTest::newRow("three-letter territory") << "en_USA" << 0x1000;
    QTest::newRow("territory missing after the separator") << "en_" << 0x1000;
    QTest::newRow("digits as territory") << "es_419" << 0x1000;
    // These characters are letters to Unicode, so a check with QChar::isLetter would accept them
    // as a territory. The row holds the check to ASCII.
    QTest::newRow("letters outside ASCII")
        << QString::fromUtf8("zh_\xef\xbc\xb4\xef\xbc\xb7") << 0x1000;
    // The C and POSIX locales and an empty name mean US English here, unlike an unknown name,
    // which gives 0x1000.
    QTest::newRow("C locale") << "C" << 0x0409;
    QTest::newRow("C with codeset") << "C.UTF-8" << 0x0409;
    QTest::newRow("POSIX") << "POSIX" << 0x0409;
    QTest::newRow("empty") << "" << 0x0409;
    QTest::newRow("language without identifier") << "xx_YY" << 0x1000;
    QTest::newRow("not a locale name") << "../../etc/passwd" << 0x1000;
    QTest::newRow("overlong") << QString(300, QLatin1Char('z')) << 0x1000;
}

void tst_language::fromLocaleName()
{
    QFETCH(QString, name);
    QFETCH(int, id);
    // QCOMPARE wants the same type on both sides, and the column holds an int.
    QCOMPARE(int(languageid::fromLocaleName(name)), id);
}

void tst_language::chineseTranslation_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<bool>("translated");

    QTest::newRow("Taiwan") << 0x0404 << true;
    QTest::newRow("People's Republic") << 0x0804 << true;
    QTest::newRow("Hong Kong") << 0x0C04 << true;
    QTest::newRow("Singapore") << 0x1004 << true;
    QTest::newRow("Macao") << 0x1404 << true;
    // The language bits alone do not decide: 0x0004 and 0x7C04 both have 0x04 in the low ten bits
    // and still get no translation. A user with plain "zh" therefore sees the program
    // untranslated.
    QTest::newRow("neutral Chinese") << 0x0004 << false;
    QTest::newRow("traditional neutral Chinese") << 0x7C04 << false;
    QTest::newRow("US English") << 0x0409 << false;
    QTest::newRow("custom unspecified") << 0x1000 << false;
}

void tst_language::chineseTranslation()
{
    QFETCH(int, id);
    QFETCH(bool, translated);
    QCOMPARE(startup::usesChineseTranslation(static_cast<unsigned short>(id)), translated);
}

void tst_language::messagesLocale_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<QByteArray>("lcAll");
    QTest::addColumn<QByteArray>("lcMessages");
    QTest::addColumn<QByteArray>("lang");
    QTest::addColumn<QString>("name");

    QTest::newRow("LANG alone") << QByteArray() << QByteArray() << QByteArray()
                                << QByteArray("zh_CN.UTF-8") << "zh_CN.UTF-8";
    // LANGUAGE is a list separated by colons, and its first entry that is not empty is the answer.
    // Later entries are not tried, so "en_US:en" gives en_US even with a Chinese LANG.
    QTest::newRow("LANGUAGE before LANG") << QByteArray("zh_CN:zh") << QByteArray() << QByteArray()
                                          << QByteArray("en_US.UTF-8") << "zh_CN";
    QTest::newRow("English LANGUAGE before a Chinese LANG")
        << QByteArray("en_US:en") << QByteArray() << QByteArray() << QByteArray("zh_CN.UTF-8")
        << "en_US";
    QTest::newRow("LANGUAGE before LC_ALL") << QByteArray("de_DE") << QByteArray("zh_TW.UTF-8")
                                            << QByteArray() << QByteArray() << "de_DE";
    QTest::newRow("empty first entry of LANGUAGE skipped")
        << QByteArray(":zh_HK:en") << QByteArray() << QByteArray() << QByteArray("en_US.UTF-8")
        << "zh_HK";
    QTest::newRow("empty LANGUAGE") << QByteArray("") << QByteArray() << QByteArray()
                                    << QByteArray("zh_SG.UTF-8") << "zh_SG.UTF-8";
    // The locale is settled first, from LC_ALL, then LC_MESSAGES, then LANG. LANGUAGE counts only
    // if that locale is something other than "C", "POSIX" or nothing; "C.UTF-8" is a different
    // name and lets LANGUAGE through.
    QTest::newRow("LANGUAGE ignored in the C locale")
        << QByteArray("zh_CN") << QByteArray() << QByteArray() << QByteArray("C") << "C";
    QTest::newRow("LANGUAGE ignored in the POSIX locale")
        << QByteArray("zh_CN") << QByteArray("POSIX") << QByteArray() << QByteArray() << "POSIX";
    QTest::newRow("LANGUAGE ignored without any locale")
        << QByteArray("zh_CN") << QByteArray() << QByteArray() << QByteArray() << "";
    QTest::newRow("LANGUAGE kept in C.UTF-8")
        << QByteArray("zh_CN") << QByteArray() << QByteArray() << QByteArray("C.UTF-8") << "zh_CN";
    QTest::newRow("C in LC_ALL wins over LANG") << QByteArray("zh_CN") << QByteArray("C")
                                                << QByteArray() << QByteArray("zh_CN.UTF-8") << "C";
    QTest::newRow("LC_ALL before LC_MESSAGES")
        << QByteArray() << QByteArray("en_GB.UTF-8") << QByteArray("zh_CN.UTF-8")
        << QByteArray("zh_CN.UTF-8") << "en_GB.UTF-8";
    QTest::newRow("LC_MESSAGES before LANG")
        << QByteArray() << QByteArray() << QByteArray("zh_MO.UTF-8") << QByteArray("en_US.UTF-8")
        << "zh_MO.UTF-8";
    // A long entry is cut to 256 characters and not dropped, so LANG's en_US is still passed over.
    QTest::newRow("overlong LANGUAGE cut") << QByteArray(1000, 'z') << QByteArray() << QByteArray()
                                           << QByteArray("en_US") << QString(256, QLatin1Char('z'));
}

// One answer for the whole program, read the way gettext reads the environment.
void tst_language::messagesLocale()
{
    QFETCH(QByteArray, language);
    QFETCH(QByteArray, lcAll);
    QFETCH(QByteArray, lcMessages);
    QFETCH(QByteArray, lang);
    QFETCH(QString, name);
    QCOMPARE(languageid::messagesLocaleName(language, lcAll, lcMessages, lang), name);
}

QTEST_GUILESS_MAIN(tst_language)
#include "tst_language.moc"
