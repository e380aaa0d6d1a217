#pragma once

#include <QByteArray>
#include <QString>

// Windows language identifiers (primary language in the low 10 bits, sublanguage above) for the
// locale names of POSIX systems ("zh_CN.UTF-8", "en_US", "de_DE@euro", "pt").
namespace languageid {

// A language with a country that has no identifier of its own gives the language's neutral
// identifier (bare "zh" is 0x0004); "C", "POSIX" and an empty name are the untranslated system,
// 0x0409; a language without any identifier gives 0x1000, the "custom, unspecified" identifier.
unsigned short fromLocaleName(const QString &name);

// The locale name of the messages' language as gettext reads the environment: the first entry
// of LANGUAGE's list, unless the locale of messages (LC_ALL, else LC_MESSAGES, else LANG) is the
// untranslated C locale, which keeps programs' messages as they are written; else that locale.
// Overlong values are cut, since no locale name is long.
QString messagesLocaleName(const QByteArray &language, const QByteArray &lcAll,
    const QByteArray &lcMessages, const QByteArray &lang);

} // namespace languageid
