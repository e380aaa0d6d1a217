/*
 * Turns the amount of video memory in use into text and back: a PowerShell query, a reader for
 * what it prints, and a writer that gives a byte count in a form the same reader takes.
 */
#include "probe/gpumemory.h"

#include <QLocale>

#include <cfloat>
#include <cmath>

namespace gpumemory {

QString counterCommand()
{
    return QStringLiteral("$([math]::Round((((Get-Counter \"\\GPU Process Memory(*)\\local "
                          "usage\").CounterSamples | where CookedValue).CookedValue | measure "
                          "-sum).sum/1MB,2))");
}

double parseMegabytes(const QString &printed)
{
    QString text = printed.trimmed();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    int digits = 0;
    int points = 0;
    // Signs, exponents and inner blanks all end in 0.0. So does "1,234.5", whose comma has become
    // a second point.
    for (const QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            ++digits;
        else if (c == QLatin1Char('.'))
            ++points;
        else
            return 0.0;
    }
    if (digits == 0 || points > 1)
        return 0.0;
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // The caller keeps a float; a number past its range is no reading of memory in use.
    if (!ok || value > FLT_MAX)
        return 0.0;
    return value;
}

QString megabytesText(quint64 bytes)
{
    const double megabytes = std::round(static_cast<double>(bytes) / 1048576.0 * 100.0) / 100.0;
    QString text = QString::number(megabytes, 'f', 2);
    // The two decimals put a point before any zero of the whole part, so "13312.00" ends as
    // "13312" and "0.00" as "0".
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    return text;
}

} // namespace gpumemory
