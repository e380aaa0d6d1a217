#pragma once

#include "run/runhistory.h"

#include <QString>
#include <QVector>

#include <optional>

// The time a render has left, told from the history: the newest completed render of the same
// machine, quality and resolution scale is what this one is expected to take. It is said as
// "about"; a render that runs past that time says it takes longer than last time.
namespace timeleft {

// How long the newest comparable render of the history took (its total time), in ms; nothing
// where the history holds none.
std::optional<int> expectedMs(
    const QVector<runhistory::Entry> &history, const runhistory::Entry &current);
// Whether the history read so far holds a render comparable to the current one.
bool holdsComparable(const QVector<runhistory::Entry> &history, const runhistory::Entry &current);

// What is left of the expected time after elapsedMs, never below zero; 0 once past it.
std::optional<qint64> leftMs(qint64 elapsedMs, std::optional<int> expectedMs);

// "Elapsed 02:13, about 03:10 left", "Elapsed 06:02, longer than last time" once past the
// expected time, or "Elapsed 02:13" where nothing is expected, as the benchmark window shows it
// beside its status.
QString windowText(qint64 elapsedMs, std::optional<int> expectedMs);
// The same as the terminal line shows it: "Rendering… 02:13, about 03:10 left".
QString terminalText(qint64 elapsedMs, std::optional<int> expectedMs);

} // namespace timeleft
