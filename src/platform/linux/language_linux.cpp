#include "platform/language.h"

#include "platform/linux/languageid.h"

#include <QByteArray>

namespace platform {

QString userLanguageName()
{
    // The environment is read once: whatever changes it later, every part of the program
    // speaks the language of its start.
    static const QString name = languageid::messagesLocaleName(
        qgetenv("LANGUAGE"), qgetenv("LC_ALL"), qgetenv("LC_MESSAGES"), qgetenv("LANG"));
    return name;
}

unsigned short userDefaultLanguageId()
{
    return languageid::fromLocaleName(userLanguageName());
}

} // namespace platform
