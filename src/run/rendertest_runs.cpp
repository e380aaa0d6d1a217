#include "run/rendertest.h"

#include "platform/terminaltext.h"
#include "platform/userfolder.h"
#include "run/programversion.h"
#include "run/resultrecord.h"
#include "run/runhistory.h"

#include <glog/logging.h>

#include <QDateTime>
#include <QDir>

#include <cstdio>

namespace {

// The lines name the output folder, which may hold any character.
void print(const QByteArray &text)
{
    const QByteArray shown = terminaltext::shown(text);
    std::fwrite(shown.constData(), 1, size_t(shown.size()), stdout);
    std::fflush(stdout);
}

} // namespace

void RenderTest::setRenderRuns(int runs)
{
    renderRuns = qBound(1, runs, runsummary::maxRuns);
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

bool RenderTest::renderCompleted(
    const resultrecord::ResultValues &values, const QString &resultFile)
{
    runsummary::Render render;
    render.averageFPS = values.averageFPS;
    render.picTime = values.picTime;
    render.videoTime = values.videoTime;
    render.totalTime = values.totalTime;
    render.resultFile = resultFile;
    series.renders.append(render);
    if (!series.finished())
        return false;
    if (series.requested > 1)
        showSummary();
    return true;
}

void RenderTest::showSummary()
{
    const runsummary::Summary summary = runsummary::summarise(series);
    LOG(INFO) << "renders completed: " << summary.completed << " of " << summary.requested;
    QString path;
    bool saved = false;
    // Beside the result files; without an output folder there are none, and no summary file.
    if (!outputPath.isEmpty()) {
        path = resultrecord::headlessResultFolder(outputPath, installPath)
            + runsummary::summaryFileName(QDateTime::currentDateTime());
        const QJsonObject json
            = runsummary::summaryJson(summary, series, QDateTime::currentDateTimeUtc());
        saved = resultrecord::writeNewResultFile(&path, resultrecord::recordText(json));
        LOG(INFO) << "summary: " << path.toStdString();
        if (!saved) {
            LOG(WARNING) << "could not write " << path.toStdString();
            // A summary that was to be kept and could not be is no success either.
            if (exitCode() == 0)
                setExitCode(unsavedResultsExitCode);
        }
    }
    print(runsummary::consoleText(summary, QDir::toNativeSeparators(path), saved));
}

void RenderTest::addToHistory(const resultrecord::ResultValues &values)
{
    runhistory::Entry entry = runhistory::entryFor(
        values, QDateTime::currentDateTimeUtc(), silence, programversion::versionText());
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
