#pragma once

#include "results/runrecord.h"
#include "run/runconditions.h"
#include "run/runstatistics.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVector>

// One headless run that renders the scene several times: its renders, and the summary of their
// spread that ends it, on the console and as a file beside the result files.
namespace runsummary {

// The most renders one run makes; each takes minutes on a real renderer.
constexpr int maxRuns = 10;

struct Render
{
    RunRecord record;
    RunConditions conditions;
    QString resultFile; // empty when no file was written
};

struct Series
{
    int requested = 1;
    QVector<Render> renders; // the completed ones, in their order

    int completed() const { return renders.size(); }
    bool finished() const { return completed() >= requested; }
};

struct Summary
{
    int requested = 0;
    int completed = 0;
    runstatistics::Spread averageFPS;
    runstatistics::Spread picTime;
    runstatistics::Spread videoTime;
    runstatistics::Spread totalTime;
    // The frame rate spread further than runstatistics::disagreementPercent.
    bool disagree = false;
};

Summary summarise(const Series &series);

// The summary's lines for the console, after the last render's report. savedTo is the summary
// file's path, empty when none was to be written; saved tells whether writing it worked, and
// why, when it did not, what the system said.
QByteArray consoleText(
    const Summary &summary, const QString &savedTo, bool saved, const QString &why = QString());

// The summary as it is saved: the four figures with their median, lowest, highest and spread
// (times in milliseconds, the spread in percent), the counts, and the result files' names.
QJsonObject summaryJson(const Summary &summary, const Series &series, const QDateTime &utcTime);

// One render as --json gives it: the record's fields as the headless result file has them, its
// times in milliseconds as well ("picTimeMs", "videoTimeMs", "totalTimeMs"), its run conditions
// and the result file's path (null when no file was written).
QJsonObject renderJson(const Render &render);
// The renders of a series as --json gives them, each as renderJson does, with the summary as it
// is saved and the summary file's path (null when no file was written).
QJsonObject seriesJson(const Series &series, QJsonObject summary, const QString &summaryFile);

// "VexaBenchmark_Summary_yyyyMMdd-hhmmss-zzz.json" for the local time given.
QString summaryFileName(const QDateTime &localTime);

} // namespace runsummary
