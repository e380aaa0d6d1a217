/*
 * Formats a duration by treating it as a moment that long after the UTC epoch and printing its
 * time of day.
 */
#include "results/durationtext.h"

#include <QDateTime>

namespace {

qint64 roundedToSecond(int ms)
{
    // Widened first so that adding 500 cannot overflow. Milliseconds left over are dropped later:
    // 3599500 becomes 3600000 and reads 01:00:00, while 3599499 stays and reads 59:59.
    const qint64 rounded = ms;
    return rounded % 1000 >= 500 ? rounded + 500 : rounded;
}

} // namespace

QString durationText(int ms)
{
    const qint64 rounded = roundedToSecond(ms);
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(rounded, Qt::UTC);
    return moment.toString(
        rounded / 3600000 <= 0 ? QStringLiteral("mm:ss") : QStringLiteral("hh:mm:ss"));
}

int durationHours(int ms)
{
    return int(roundedToSecond(ms) / 3600000);
}
