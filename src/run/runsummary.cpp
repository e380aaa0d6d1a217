/*
 * Condenses the figures of a series of renders into medians and spreads, and words the result for
 * the console and as JSON. summarise comes first: consoleText and summaryJson take its Summary,
 * and seriesJson takes the object summaryJson built and adds the single renders to it. When no
 * render completed, both forms leave the figures out, since the zeros of an empty spread would
 * read as measurements.
 */
#include "run/runsummary.h"

#include "run/resultrecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>

#include <cmath>

namespace runsummary {

namespace {

// Whole milliseconds without a fraction; the median of an even count keeps its half.
QString milliseconds(double ms)
{
    // 1500 gives "1500 ms", and the median of 1500 and 1501 gives "1500.5 ms".
    return QString::number(ms, 'f', ms == std::floor(ms) ? 0 : 1) + QStringLiteral(" ms");
}

QString frameRate(double fps)
{
    return QString::number(fps, 'f', 6);
}

QString percent(double value)
{
    return QString::number(value, 'f', 1) + QStringLiteral(" %");
}

// The caller's format suits the figure, frame rate or milliseconds, while the spread is a
// percentage for each of them.
QString figureLine(const char *name, const runstatistics::Spread &spread, QString (*format)(double))
{
    return QCoreApplication::translate(
        "RunSummary", "%1: median %2, lowest %3, highest %4, spread %5")
        .arg(QLatin1String(name), format(spread.median), format(spread.lowest),
            format(spread.highest), percent(spread.relativeDeviation));
}

// The numbers go in unrounded, unlike those of figureLine.
QJsonObject figureJson(const runstatistics::Spread &spread)
{
    return QJsonObject { { QStringLiteral("median"), spread.median },
        { QStringLiteral("lowest"), spread.lowest }, { QStringLiteral("highest"), spread.highest },
        { QStringLiteral("spreadPercent"), spread.relativeDeviation } };
}

} // namespace

Summary summarise(const Series &series)
{
    QVector<double> fps;
    QVector<double> pic;
    QVector<double> video;
    QVector<double> total;
    // Each completed render adds one value to each of the four lists, so all spreads cover the
    // same renders.
    for (const Render &render : series.renders) {
        fps.append(render.record.averageFPS);
        pic.append(render.record.picTime);
        video.append(render.record.videoTime);
        total.append(render.record.totalTime);
    }
    Summary summary;
    summary.requested = series.requested;
    summary.completed = series.completed();
    summary.averageFPS = runstatistics::spreadOf(fps);
    summary.picTime = runstatistics::spreadOf(pic);
    summary.videoTime = runstatistics::spreadOf(video);
    summary.totalTime = runstatistics::spreadOf(total);
    // A spread of exactly the limit still counts as agreement. Frame rates of 10 and 11 have a
    // mean of 10.5 and a sample deviation of about 0.71, so about 6.7 %, which is above 3. A
    // single render has a spread of 0 and cannot disagree.
    summary.disagree = summary.averageFPS.relativeDeviation > runstatistics::disagreementPercent;
    return summary;
}

QByteArray consoleText(
    const Summary &summary, const QString &savedTo, bool saved, const QString &why)
{
    QStringList lines;
    // With 2 of 5 renders completed the text names render 3: the completed ones are kept in order,
    // so the next number is the one that failed.
    if (summary.completed == summary.requested)
        lines << QCoreApplication::translate("RunSummary", "Summary of %1 renders:")
                     .arg(summary.requested);
    else
        lines << QCoreApplication::translate(
            "RunSummary", "Summary of %1 of %2 renders: render %3 did not complete.")
                     .arg(summary.completed)
                     .arg(summary.requested)
                     .arg(summary.completed + 1);
    if (summary.completed > 0)
        lines << figureLine("averageFPS", summary.averageFPS, frameRate)
              << figureLine("picTime", summary.picTime, milliseconds)
              << figureLine("videoTime", summary.videoTime, milliseconds)
              << figureLine("totalTime", summary.totalTime, milliseconds);
    if (summary.disagree)
        lines << QCoreApplication::translate("RunSummary",
            "The renders disagree: their averageFPS spreads by %1, more than %2. More renders or "
            "a quieter machine would help.")
                     .arg(percent(summary.averageFPS.relativeDeviation),
                         percent(runstatistics::disagreementPercent));
    // The reason is joined on after the path has been filled in, so a percent sign in the system's
    // words is not taken for a marker.
    if (!savedTo.isEmpty())
        lines << (saved ? QCoreApplication::translate(
                      "RunSummary", "The summary has been saved to %1")
                        : QCoreApplication::translate(
                            "RunSummary", "The summary could not be saved to %1"))
                     .arg(savedTo)
                + (saved || why.isEmpty() ? QString() : QStringLiteral(": ") + why);
    // The last render's report before it ends without a line feed.
    return (QStringLiteral("\n") + lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

// utcTime is written as given, without a conversion, so the caller must pass a time that is
// already UTC.
QJsonObject summaryJson(const Summary &summary, const Series &series, const QDateTime &utcTime)
{
    QJsonObject json { { QStringLiteral("time"), utcTime.toString(Qt::ISODateWithMs) },
        { QStringLiteral("requestedRenders"), summary.requested },
        { QStringLiteral("completedRenders"), summary.completed },
        { QStringLiteral("rendersDisagree"), summary.disagree } };
    if (summary.completed > 0) {
        json.insert(QStringLiteral("averageFPS"), figureJson(summary.averageFPS));
        json.insert(QStringLiteral("picTime"), figureJson(summary.picTime));
        json.insert(QStringLiteral("videoTime"), figureJson(summary.videoTime));
        json.insert(QStringLiteral("totalTime"), figureJson(summary.totalTime));
    }
    QJsonArray files;
    for (const Render &render : series.renders) {
        // Only the names are kept, without their folders. Renders without a file are left out, so
        // the list can be shorter than completedRenders and its positions need not match the
        // renders.
        if (!render.resultFile.isEmpty())
            files.append(QFileInfo(render.resultFile).fileName());
    }
    json.insert(QStringLiteral("resultFiles"), files);
    return json;
}

namespace {

// null tells a reader that no file was written, which an empty string would leave open.
QJsonValue pathOrNull(const QString &path)
{
    return path.isEmpty() ? QJsonValue(QJsonValue::Null)
                          : QJsonValue(QDir::toNativeSeparators(path));
}

} // namespace

QJsonObject renderJson(const Render &render)
{
    const RunRecord &run = render.record;
    QJsonObject json = resultrecord::buildRecord(run, resultrecord::RecordForm::HeadlessFile);
    // The times in milliseconds get keys of their own, so the record's fields of the same times
    // stay as buildRecord made them.
    json.insert(QStringLiteral("picTimeMs"), run.picTime);
    json.insert(QStringLiteral("videoTimeMs"), run.videoTime);
    json.insert(QStringLiteral("totalTimeMs"), run.totalTime);
    json.insert(QStringLiteral("conditions"), render.conditions.toJson());
    json.insert(QStringLiteral("resultFile"), pathOrNull(render.resultFile));
    return json;
}

// summary is a copy, so the path added here does not show up in the caller's object.
QJsonObject seriesJson(const Series &series, QJsonObject summary, const QString &summaryFile)
{
    QJsonArray renders;
    for (const Render &render : series.renders)
        renders.append(renderJson(render));
    summary.insert(QStringLiteral("summaryFile"), pathOrNull(summaryFile));
    return QJsonObject { { QStringLiteral("renders"), renders },
        { QStringLiteral("summary"), summary } };
}

// The order from year to milliseconds makes names sort by time, and there are no colons, which
// Windows does not allow in file names.
QString summaryFileName(const QDateTime &localTime)
{
    return QStringLiteral("VexaBenchmark_Summary_%1.json")
        .arg(localTime.toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
}

} // namespace runsummary
