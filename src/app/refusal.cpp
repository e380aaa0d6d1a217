/*
 * Builds a refusal from the command's name and a reason, then writes it to stderr in the local
 * 8-bit encoding.
 */
#include "app/refusal.h"

#include "base/terminaltext.h"
#include "platform/settings.h"

#include <QCoreApplication>

#include <cstdio>

namespace refusal {

QString commandName()
{
    // Worked out on the first call and kept, so later calls return the same name, fallback
    // included.
    static const QString name = [] {
        const QString passed = settings::commandName();
        return passed.isEmpty() ? QStringLiteral("VexaBenchmark") : passed;
    }();
    return name;
}

QString text(const QString &why)
{
    return commandName() + QStringLiteral(": ") + why + QLatin1Char('\n')
        + QCoreApplication::translate("Refusal", "Try '%1 --help'.").arg(commandName())
        + QLatin1Char('\n');
}

void say(const QString &why)
{
    const QByteArray bytes = terminaltext::shown(text(why)).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

} // namespace refusal
