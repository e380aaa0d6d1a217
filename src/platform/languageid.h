#pragma once

#include <QString>

// Windows language identifiers (primary language in the low 10 bits, sublanguage above) for the
// locale names of POSIX systems ("zh_CN.UTF-8", "en_US", "de_DE@euro", "pt").
namespace languageid {

// A language with a country that has no identifier of its own gives the language's neutral
// identifier (bare "zh" is 0x0004); "C", "POSIX" and an empty name are the untranslated system,
// 0x0409; a language without any identifier gives 0x1000, the "custom, unspecified" identifier.
unsigned short fromLocaleName(const QString &name);

} // namespace languageid
