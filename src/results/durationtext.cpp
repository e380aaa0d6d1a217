#include "results/durationtext.h"

#include <QTime>

namespace {

constexpr qint64 msPerSecond = 1000;
constexpr qint64 msPerHour = 3600 * msPerSecond;
constexpr qint64 msPerDay = 24 * msPerHour;

qint64 roundedToSecond(int ms)
{
    qint64 rounded = qMax<qint64>(0, ms);
    if (rounded % msPerSecond >= msPerSecond / 2)
        rounded += msPerSecond / 2;
    return rounded;
}

} // namespace

QString durationText(int ms)
{
    const qint64 rounded = roundedToSecond(ms);
    // The clock time that many milliseconds after midnight: hours wrap at the day.
    const QTime clock = QTime::fromMSecsSinceStartOfDay(int(rounded % msPerDay));
    return clock.toString(
        rounded / msPerHour <= 0 ? QStringLiteral("mm:ss") : QStringLiteral("hh:mm:ss"));
}

int durationHours(int ms)
{
    return int(roundedToSecond(ms) / msPerHour);
}
