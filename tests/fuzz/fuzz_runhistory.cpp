// Any bytes as the text of the history of runs, read whole and as a file's end, as --history
// reads it. Every run read must hold values a run may have, must be written back as one line
// that reads as the same run, and the table and the JSON array made of the runs must keep one
// line and one element per run.
#include "run/runhistory.h"
#include "run/timeleft.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void check(const QVector<runhistory::Entry> &entries)
{
    for (const runhistory::Entry &entry : entries) {
        require(entry.time.isValid());
        require(std::isfinite(entry.averageFPS) && entry.averageFPS >= 0.0);
        require(entry.picTime >= 0 && entry.videoTime >= 0 && entry.totalTime >= 0);
        const QByteArray line = runhistory::lineFor(entry);
        require(line.endsWith('\n') && line.count('\n') == 1);
        runhistory::Entry again;
        require(runhistory::readLine(line, &again));
        require(again.time == entry.time && again.averageFPS == entry.averageFPS);
        require(again.totalTime == entry.totalTime && again.cpu == entry.cpu);
        require(again.conditions == entry.conditions && again.disturbed == entry.disturbed);
    }
    const QVector<runhistory::Row> rows = runhistory::lastRows(entries, runhistory::shownRuns);
    require(rows.size() == qMin(entries.size(), runhistory::shownRuns));
    for (const runhistory::Row &row : rows)
        require(!row.hasChange || std::isfinite(row.changePercent));
    const QString table = runhistory::tableText(rows, QStringLiteral("history.jsonl"));
    // A heading, a line per run and the legend, whatever the texts in the file held.
    require(table.count(QLatin1Char('\n')) >= rows.size() + (rows.isEmpty() ? 1 : 2));
    require(table.count(QLatin1Char('\n')) <= rows.size() + 3);
    const QJsonDocument json = QJsonDocument::fromJson(runhistory::jsonText(rows));
    require(json.isArray() && json.array().size() == rows.size());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(runhistory::readLimit))
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data), int(size));
    const QVector<runhistory::Entry> whole = runhistory::readEntries(text, true);
    check(whole);
    check(runhistory::readEntries(text, false));
    // Read backwards for the table's rows, passing over lines that cannot matter: the same rows,
    // and the same run for a time estimate, as a reading of every line gives.
    const QVector<runhistory::Row> rows = runhistory::lastRows(whole, runhistory::shownRuns);
    const QVector<runhistory::Row> found = runhistory::lastRows(
        runhistory::readComparable(text, runhistory::shownRuns, {}), runhistory::shownRuns);
    require(found.size() == rows.size());
    for (int i = 0; i < rows.size(); ++i) {
        require(runhistory::lineFor(found.at(i).entry) == runhistory::lineFor(rows.at(i).entry));
        require(found.at(i).hasChange == rows.at(i).hasChange);
        require(!rows.at(i).hasChange || found.at(i).changePercent == rows.at(i).changePercent);
    }
    if (!whole.isEmpty()) {
        // The time left of a run like the file's first: the same earlier run is found.
        const runhistory::Entry &current = whole.first();
        const QVector<runhistory::Entry> comparable
            = runhistory::readComparable(text, 0, { current });
        require(timeleft::expectedMs(comparable, current) == timeleft::expectedMs(whole, current));
    }
    return 0;
}
