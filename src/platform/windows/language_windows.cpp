#include "platform/language.h"

#include <windows.h>

namespace platform {

// The user's default language, as the program has always chosen its translation by it.
unsigned short userDefaultLanguageId()
{
    static const unsigned short id = ::GetUserDefaultLangID();
    return id;
}

// "zh_CN", as the locale names of the other platforms are written; "C" when Windows has no name
// for the identifier.
QString userLanguageName()
{
    wchar_t name[LOCALE_NAME_MAX_LENGTH] = {};
    const LCID locale = MAKELCID(userDefaultLanguageId(), SORT_DEFAULT);
    if (::LCIDToLocaleName(locale, name, LOCALE_NAME_MAX_LENGTH, 0) <= 1)
        return QStringLiteral("C");
    return QString::fromWCharArray(name).replace(QLatin1Char('-'), QLatin1Char('_'));
}

} // namespace platform
