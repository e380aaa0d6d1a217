/*
 * Turns a POSIX locale name into a Windows language identifier by lookup in two constant tables.
 * fromLocaleName first settles the untranslated names, then has splitLocaleName cut the rest into
 * language and territory and brings both to the letter case of the tables. The pair is looked for
 * among the rows with a country, and only when it is not there does the language alone decide. A
 * name of another form ends at the same fallback as an unlisted language.
 */
#include "platform/languageid.h"

namespace {

struct Primary
{
    const char *language;
    unsigned short id;
};

struct Specific
{
    const char *locale;
    unsigned short id;
};

// Keys are in lower case, since the language is lowered before the comparison. The identifiers
// carry no sublanguage bits, so all stay below 0x400. nb, nn and no share 0x14; among the rows
// with a country, nn_NO differs by its sublanguage.
constexpr Primary primaries[] = {
    { "af", 0x36 },
    { "ar", 0x01 },
    { "be", 0x23 },
    { "bg", 0x02 },
    { "bn", 0x45 },
    { "ca", 0x03 },
    { "cs", 0x05 },
    { "da", 0x06 },
    { "de", 0x07 },
    { "el", 0x08 },
    { "en", 0x09 },
    { "es", 0x0A },
    { "et", 0x25 },
    { "eu", 0x2D },
    { "fa", 0x29 },
    { "fi", 0x0B },
    { "fil", 0x64 },
    { "fr", 0x0C },
    { "gl", 0x56 },
    { "he", 0x0D },
    { "hi", 0x39 },
    { "hr", 0x1A },
    { "hu", 0x0E },
    { "hy", 0x2B },
    { "id", 0x21 },
    { "is", 0x0F },
    { "it", 0x10 },
    { "ja", 0x11 },
    { "ka", 0x37 },
    { "kk", 0x3F },
    { "ko", 0x12 },
    { "lt", 0x27 },
    { "lv", 0x26 },
    { "mk", 0x2F },
    { "mr", 0x4E },
    { "ms", 0x3E },
    { "nb", 0x14 },
    { "nl", 0x13 },
    { "nn", 0x14 },
    { "no", 0x14 },
    { "pl", 0x15 },
    { "pt", 0x16 },
    { "ro", 0x18 },
    { "ru", 0x19 },
    { "sk", 0x1B },
    { "sl", 0x24 },
    { "sq", 0x1C },
    { "sv", 0x1D },
    { "sw", 0x41 },
    { "ta", 0x49 },
    { "te", 0x4A },
    { "th", 0x1E },
    { "tr", 0x1F },
    { "uk", 0x22 },
    { "ur", 0x20 },
    { "vi", 0x2A },
    { "zh", 0x04 },
};

// Each identifier is the sublanguage shifted left by 10 bits, or'ed with the primary language:
// de_AT is 3 << 10 | 0x07 = 0x0C07. A key must be spelled language in lower case, underscore,
// territory in upper case, or it is never matched.
constexpr Specific specifics[] = {
    { "af_ZA", 0x0436 },
    { "ar_EG", 0x0C01 },
    { "ar_SA", 0x0401 },
    { "be_BY", 0x0423 },
    { "bg_BG", 0x0402 },
    { "bn_BD", 0x0845 },
    { "bn_IN", 0x0445 },
    { "ca_ES", 0x0403 },
    { "cs_CZ", 0x0405 },
    { "da_DK", 0x0406 },
    { "de_AT", 0x0C07 },
    { "de_CH", 0x0807 },
    { "de_DE", 0x0407 },
    { "de_LU", 0x1007 },
    { "el_GR", 0x0408 },
    { "en_AU", 0x0C09 },
    { "en_CA", 0x1009 },
    { "en_GB", 0x0809 },
    { "en_IE", 0x1809 },
    { "en_IN", 0x4009 },
    { "en_NZ", 0x1409 },
    { "en_SG", 0x4809 },
    { "en_US", 0x0409 },
    { "en_ZA", 0x1C09 },
    { "es_AR", 0x2C0A },
    { "es_CO", 0x240A },
    { "es_ES", 0x0C0A },
    { "es_MX", 0x080A },
    { "es_US", 0x540A },
    { "et_EE", 0x0425 },
    { "eu_ES", 0x042D },
    { "fa_IR", 0x0429 },
    { "fi_FI", 0x040B },
    { "fil_PH", 0x0464 },
    { "fr_BE", 0x080C },
    { "fr_CA", 0x0C0C },
    { "fr_CH", 0x100C },
    { "fr_FR", 0x040C },
    { "fr_LU", 0x140C },
    { "gl_ES", 0x0456 },
    { "he_IL", 0x040D },
    { "hi_IN", 0x0439 },
    { "hr_HR", 0x041A },
    { "hu_HU", 0x040E },
    { "hy_AM", 0x042B },
    { "id_ID", 0x0421 },
    { "is_IS", 0x040F },
    { "it_CH", 0x0810 },
    { "it_IT", 0x0410 },
    { "ja_JP", 0x0411 },
    { "ka_GE", 0x0437 },
    { "kk_KZ", 0x043F },
    { "ko_KR", 0x0412 },
    { "lt_LT", 0x0427 },
    { "lv_LV", 0x0426 },
    { "mk_MK", 0x042F },
    { "mr_IN", 0x044E },
    { "ms_BN", 0x083E },
    { "ms_MY", 0x043E },
    { "nb_NO", 0x0414 },
    { "nl_BE", 0x0813 },
    { "nl_NL", 0x0413 },
    { "nn_NO", 0x0814 },
    { "no_NO", 0x0414 },
    { "pl_PL", 0x0415 },
    { "pt_BR", 0x0416 },
    { "pt_PT", 0x0816 },
    { "ro_RO", 0x0418 },
    { "ru_RU", 0x0419 },
    { "sk_SK", 0x041B },
    { "sl_SI", 0x0424 },
    { "sq_AL", 0x041C },
    { "sv_FI", 0x081D },
    { "sv_SE", 0x041D },
    { "sw_KE", 0x0441 },
    { "ta_IN", 0x0449 },
    { "ta_LK", 0x0849 },
    { "te_IN", 0x044A },
    { "th_TH", 0x041E },
    { "tr_TR", 0x041F },
    { "uk_UA", 0x0422 },
    { "ur_IN", 0x0820 },
    { "ur_PK", 0x0420 },
    { "vi_VN", 0x042A },
    { "zh_CN", 0x0804 },
    { "zh_HK", 0x0C04 },
    { "zh_MO", 0x1404 },
    { "zh_SG", 0x1004 },
    { "zh_TW", 0x0404 },
};

constexpr unsigned short untranslatedSystem = 0x0409;
constexpr unsigned short customUnspecified = 0x1000;

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The letters of name from position at on.
int lettersFrom(const QString &name, int at)
{
    // A start at the end of the name gives 0 without reading past it, which is how "en_" comes to
    // be refused.
    int end = at;
    while (end < name.size() && isAsciiLetter(name.at(end)))
        ++end;
    return end - at;
}

// language[_territory][.codeset][@modifier], a hyphen taken like the underscore: the language
// (two or three letters) and the territory (two letters, or none); false for any other form.
bool splitLocaleName(const QString &name, QString &language, QString &territory)
{
    const int languageLength = lettersFrom(name, 0);
    if (languageLength < 2 || languageLength > 3)
        return false;
    // Set before the rest of the name is checked, so the outputs count only when the result is
    // true: "en_USA" leaves "en" here and still returns false.
    language = name.left(languageLength);
    territory.clear();
    int at = languageLength;
    if (at < name.size() && (name.at(at) == QLatin1Char('_') || name.at(at) == QLatin1Char('-'))) {
        // Exactly two letters: a script as in "zh_Hans_CN" (four) or a numeric region as in
        // "es_419" (none) makes the whole name unusable.
        if (lettersFrom(name, at + 1) != 2)
            return false;
        territory = name.mid(at + 1, 2);
        at += 3;
    }
    // What follows the '.' or '@' is not looked at, so "de_DE@euro" passes as de and DE.
    return at == name.size() || name.at(at) == QLatin1Char('.') || name.at(at) == QLatin1Char('@');
}

} // namespace

namespace languageid {

unsigned short fromLocaleName(const QString &name)
{
    // These must be caught before the split, which would refuse "C" (one letter) and "POSIX"
    // (five) and so give 0x1000.
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")
        || name.startsWith(QLatin1String("C.")))
        return untranslatedSystem;
    QString language;
    QString territory;
    if (!splitLocaleName(name, language, territory))
        return customUnspecified;
    language = language.toLower();
    // "EN-us" becomes "en_US" and finds 0x0409. Without a territory the text ends in the
    // underscore ("zh_"), which equals no row, so the search falls through to the bare language.
    const QString locale = language + QLatin1Char('_') + territory.toUpper();
    for (const Specific &specific : specifics) {
        if (locale == QLatin1String(specific.locale))
            return specific.id;
    }
    for (const Primary &primary : primaries) {
        if (language == QLatin1String(primary.language))
            return primary.id;
    }
    return customUnspecified;
}

} // namespace languageid
