#include "run/timeleft.h"

#include "results/durationtext.h"

#include <QCoreApplication>

namespace timeleft {

namespace {

bool comparable(const runhistory::Entry &earlier, const runhistory::Entry &current)
{
    // A draft at an eighth of the resolution says nothing of how long the full images take.
    return earlier.totalTime > 0 && earlier.renderQuality == current.renderQuality
        && earlier.resolutionScale > 0.0 && current.resolutionScale > 0.0
        && qFuzzyCompare(earlier.resolutionScale, current.resolutionScale)
        && runhistory::machineKey(earlier) == runhistory::machineKey(current);
}

QString duration(qint64 ms)
{
    return durationText(int(qMin<qint64>(ms, 0x7fffffff)));
}

} // namespace

std::optional<int> expectedMs(
    const QVector<runhistory::Entry> &history, const runhistory::Entry &current)
{
    for (int i = history.size() - 1; i >= 0; --i) {
        if (comparable(history.at(i), current))
            return history.at(i).totalTime;
    }
    return std::nullopt;
}

bool holdsComparable(const QVector<runhistory::Entry> &history, const runhistory::Entry &current)
{
    return expectedMs(history, current).has_value();
}

std::optional<qint64> leftMs(qint64 elapsedMs, std::optional<int> expectedMs)
{
    if (!expectedMs)
        return std::nullopt;
    return qMax<qint64>(0, qint64(*expectedMs) - qMax<qint64>(0, elapsedMs));
}

QString windowText(qint64 elapsedMs, std::optional<int> expectedMs)
{
    const std::optional<qint64> left = leftMs(elapsedMs, expectedMs);
    if (!left)
        return QCoreApplication::translate("RenderTest", "Elapsed %1").arg(duration(elapsedMs));
    if (*left == 0)
        return QCoreApplication::translate("RenderTest", "Elapsed %1, longer than last time")
            .arg(duration(elapsedMs));
    return QCoreApplication::translate("RenderTest", "Elapsed %1, about %2 left")
        .arg(duration(elapsedMs), duration(*left));
}

QString terminalText(qint64 elapsedMs, std::optional<int> expectedMs)
{
    const std::optional<qint64> left = leftMs(elapsedMs, expectedMs);
    if (!left)
        return QCoreApplication::translate("RenderTest", "Rendering… %1").arg(duration(elapsedMs));
    if (*left == 0)
        return QCoreApplication::translate("RenderTest", "Rendering… %1, longer than last time")
            .arg(duration(elapsedMs));
    return QCoreApplication::translate("RenderTest", "Rendering… %1, about %2 left")
        .arg(duration(elapsedMs), duration(*left));
}

} // namespace timeleft
