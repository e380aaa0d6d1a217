#pragma once

#include <QString>

// The user's language, decided once for the whole program: it chooses the translation, the
// terms and the formats alike.
namespace platform {

// The locale name of the language the user reads messages in ("zh_CN.UTF-8", "en_US", "C").
QString userLanguageName();
// The same as a Windows language identifier (0x0804 for Chinese in the People's Republic,
// 0x0409 for English in the United States, ...).
unsigned short userDefaultLanguageId();

} // namespace platform
