#include "platform/linux/languageid.h"

#include <QList>

#include <unicode/uloc.h>

namespace {

constexpr unsigned short untranslatedSystem = 0x0409;
constexpr unsigned short customUnspecified = 0x1000;
constexpr unsigned short primaryLanguageMask = 0x03FF;

bool isAsciiLetter(QChar c)
{
    return (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
        || (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
}

// The letters of name from position at on.
int lettersFrom(const QString &name, int at)
{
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
    language = name.left(languageLength);
    territory.clear();
    int at = languageLength;
    if (at < name.size() && (name.at(at) == QLatin1Char('_') || name.at(at) == QLatin1Char('-'))) {
        if (lettersFrom(name, at + 1) != 2)
            return false;
        territory = name.mid(at + 1, 2);
        at += 3;
    }
    return at == name.size() || name.at(at) == QLatin1Char('.') || name.at(at) == QLatin1Char('@');
}

constexpr int longestName = 256;

} // namespace

namespace languageid {

QString messagesLocaleName(const QByteArray &language, const QByteArray &lcAll,
    const QByteArray &lcMessages, const QByteArray &lang)
{
    QByteArray locale;
    for (const QByteArray *value : { &lcAll, &lcMessages, &lang }) {
        if (!value->isEmpty()) {
            locale = value->left(longestName);
            break;
        }
    }
    // No locale at all is the C locale as well.
    const bool untranslated = locale.isEmpty() || locale == "C" || locale == "POSIX";
    if (!untranslated) {
        for (const QByteArray &entry : language.left(longestName).split(':')) {
            if (!entry.isEmpty())
                return QString::fromLocal8Bit(entry);
        }
    }
    return QString::fromLocal8Bit(locale);
}

unsigned short fromLocaleName(const QString &name)
{
    if (name.isEmpty() || name == QLatin1String("C") || name == QLatin1String("POSIX")
        || name.startsWith(QLatin1String("C.")))
        return untranslatedSystem;
    QString language;
    QString territory;
    if (!splitLocaleName(name, language, territory))
        return customUnspecified;
    const QByteArray languageName = language.toLower().toLatin1();
    // ICU answers a language with a country it has no identifier for with the language's own
    // identifier (zh_US gives what zh gives); only a different answer names the country.
    const unsigned short ofLanguage = static_cast<unsigned short>(uloc_getLCID(languageName));
    if (!territory.isEmpty()) {
        const QByteArray localeName = languageName + '_' + territory.toUpper().toLatin1();
        const unsigned short ofLocale = static_cast<unsigned short>(uloc_getLCID(localeName));
        if (ofLocale != 0 && ofLocale != ofLanguage)
            return ofLocale;
    }
    // The neutral identifier is the primary language alone, as Windows reports it for a
    // language without a country (ICU's own neutral forms such as 0x7804 carry a script).
    const unsigned short primary = ofLanguage & primaryLanguageMask;
    return primary != 0 ? primary : customUnspecified;
}

} // namespace languageid
