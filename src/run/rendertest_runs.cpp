#include "run/rendertest.h"

#include "base/standardoutput.h"
#include "base/terminaltext.h"
#include "platform/userfolder.h"
#include "run/programversion.h"
#include "run/resultrecord.h"
#include "run/runhistory.h"

#include <glog/logging.h>

#include <QDateTime>
#include <QDir>

#include <cstdio>

namespace {

// Lines for a terminal name the output folder, which may hold any character, and quote the
// renderer's words: no control code of theirs is handed on raw. JSON keeps its form, with such
// characters as \u escapes.
void print(std::FILE *stream, const QByteArray &text)
{
    standardoutput::write(stream, terminaltext::shown(text));
}

void printJson(const QByteArray &json)
{
    standardoutput::write(stdout, terminaltext::jsonEscaped(json));
}

} // namespace

void RenderTest::setRenderRuns(int runs)
{
    renderRuns = qBound(1, runs, runsummary::maxRuns);
}

void RenderTest::setJsonOutput(bool json)
{
    jsonOutput = json;
}

std::FILE *RenderTest::reportStream() const
{
    return jsonOutput ? stderr : stdout;
}

void RenderTest::renderEachRun()
{
    series = runsummary::Series();
    // A windowed run shows one render's results and submits them; only the console sums up.
    series.requested = silence ? renderRuns : 1;
    for (int run = 1; run <= series.requested; ++run) {
        if (series.requested > 1)
            LOG(INFO) << "render " << run << " of " << series.requested;
        const int completedBefore = series.completed();
        renderProject();
        // A render that failed or was stopped has shown why; the renders after it are not made.
        if (series.completed() == completedBefore)
            break;
    }
    if (series.requested > 1 && !series.finished())
        showSummary();
}

bool RenderTest::renderCompleted(const QString &resultFile)
{
    series.renders.append({ runRecord, runConditions, resultFile });
    if (!series.finished())
        return false;
    if (series.requested > 1)
        showSummary();
    else if (jsonOutput)
        printJson(resultrecord::recordText(runsummary::renderJson(series.renders.last())));
    return true;
}

void RenderTest::showSummary()
{
    const runsummary::Summary summary = runsummary::summarise(series);
    LOG(INFO) << "renders completed: " << summary.completed << " of " << summary.requested;
    const QJsonObject json
        = runsummary::summaryJson(summary, series, QDateTime::currentDateTimeUtc());
    QString path;
    QString why;
    bool saved = false;
    // Beside the result files; without an output folder there are none, and no summary file.
    if (!outputPath.isEmpty()) {
        path = resultrecord::headlessResultFolder(outputPath, installPath)
            + runsummary::summaryFileName(QDateTime::currentDateTime());
        saved = resultrecord::writeNewResultFile(&path, resultrecord::recordText(json), &why);
        LOG(INFO) << "summary: " << path.toStdString();
        if (!saved) {
            LOG(WARNING) << "could not write " << path.toStdString() << ": " << why.toStdString();
            // A summary that was to be kept and could not be is no success either.
            if (exitCode() == 0)
                setExitCode(unsavedResultsExitCode);
        }
    }
    print(reportStream(),
        runsummary::consoleText(summary, QDir::toNativeSeparators(path), saved, why));
    if (jsonOutput)
        printJson(resultrecord::recordText(
            runsummary::seriesJson(series, json, saved ? path : QString())));
}

void RenderTest::addToHistory()
{
    runhistory::Entry entry = runhistory::entryFor(
        runRecord, QDateTime::currentDateTimeUtc(), silence, programversion::versionText());
    describeRunConditions(&entry);
    const QString path = runhistory::historyPath(platform::userDataFolder());
    QString error;
    if (runhistory::append(path, entry, &error)) {
        LOG(INFO) << "added to the history: " << path.toStdString();
        return;
    }
    // The run itself has succeeded; only the comparison with later runs is lost.
    LOG(WARNING) << "could not add the run to the history " << path.toStdString() << ": "
                 << error.toStdString();
    if (silence) {
        const QString text = tr("The run could not be added to the history %1: %2")
                                 .arg(QDir::toNativeSeparators(path), error)
            + QLatin1Char('\n');
        std::fputs(terminaltext::shown(text).toLocal8Bit().constData(), stderr);
    }
}

void RenderTest::describeRunConditions(runhistory::Entry *entry) const
{
    entry->conditions = runConditions.toJson();
    entry->disturbed = runConditions.disturbed();
}
