#include "platform/language.h"

#include "platform/languageid.h"

#include <QByteArray>

namespace platform {

// The user's language for messages, by the precedence the C library gives these variables.
unsigned short userDefaultLanguageId()
{
    for (const char *variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return languageid::fromLocaleName(QString::fromLocal8Bit(value.left(256)));
    }
    return languageid::fromLocaleName(QString());
}

} // namespace platform
