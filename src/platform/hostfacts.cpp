/*
 * Picks single values out of text the caller has already read: each line is cut at its first
 * separator, the trimmed left part is compared with the wanted key, and the first match wins; a
 * null string means no match.
 */
#include "platform/hostfacts.h"

#include <QStringList>

namespace hostfacts {

QString osReleaseValue(const QString &osRelease, const QString &key)
{
    const QStringList lines = osRelease.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        // A commented-out "#ID=x" does not match "ID", because the "#" stays in the key.
        if (equals <= 0 || line.left(equals).trimmed() != key)
            continue;
        QString value = line.mid(equals + 1).trimmed();
        // The size test keeps a lone quote from counting as both ends.
        if (value.size() >= 2
            && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            && value.endsWith(value.at(0))) {
            value = value.mid(1, value.size() - 2);
        }
        value.replace(QLatin1String("\\\""), QLatin1String("\""));
        return value;
    }
    return QString();
}

QString processorName(const QString &cpuinfo)
{
    // x86 says "model name"; some ARM kernels give only "Hardware" or "Processor".
    static const char *const names[] = { "model name", "Processor", "Hardware", "cpu model" };
    const QStringList lines = cpuinfo.split(QLatin1Char('\n'));
    // Names form the outer loop, so "model name" on a later line still beats an earlier
    // "Processor".
    for (const char *name : names) {
        for (const QString &line : lines) {
            const int colon = line.indexOf(QLatin1Char(':'));
            if (colon > 0 && line.left(colon).trimmed() == QLatin1String(name))
                return line.mid(colon + 1).trimmed();
        }
    }
    return QString();
}

} // namespace hostfacts
