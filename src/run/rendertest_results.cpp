/*
 * Turns a finished render into results: the renderer's report is vetted and read, its figures go
 * into runRecord, and the record is written out, logged and added to the history. gatherResults
 * drives this when the launcher process finishes. The steps share runRecord, so the report must be
 * read and measured before the record is built. The silence flag picks the ending: a windowed run
 * uploads, a headless one prints to the console and closes the application after the last render
 * of its series.
 */
#include "run/rendertest.h"

#include "probe/displaysystemrelatedinfo.h"
#include "run/resultrecord.h"
#include "run/runsconsole.h"

#include "base/standardoutput.h"
#include "base/terminaltext.h"
#include "base/textcut.h"
#include "platform/boundedfile.h"
#include "results/durationtext.h"

#include <glog/logging.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>

namespace {

// File systems that keep coarse times may date a report written just after the launcher's start
// up to two seconds earlier.
constexpr qint64 reportTimeSlackMs = 2000;

} // namespace

QString RenderTest::installationFile(const QString &name) const
{
    return QDir::toNativeSeparators(installPath + QLatin1Char('/') + name);
}

void RenderTest::showRenderFailed()
{
    failStage(tr("Render Failed"),
        tr("Program error, the current process has been interrupted, please try again.\t⚠"));
}

// Connected to the process's finished signal after endRenderWatch, and Qt calls slots in the order
// they were connected, so the run conditions are complete here. The exit code is not looked at;
// the report decides whether the render counts.
void RenderTest::gatherResults()
{
    resultrecord::RenderReport report;
    // The failure has been shown by then. No render is added to the series, which is how
    // renderEachRun knows to stop.
    if (!readRenderReport(&report))
        return;
    measureRender(report);
    QString outputFullPath;
    const bool saved = saveResults(&outputFullPath);
    if (!silence) {
        uploadResults();
        return;
    }
    endHeadlessRun(outputFullPath, saved);
}

bool RenderTest::readRenderReport(resultrecord::RenderReport *report)
{
    LOG(INFO) << "Vexa Render exited";
    const QString reportPath = installationFile(QStringLiteral("render_queue_report.txt"));
    const QFileInfo reportInfo(reportPath);
    QString refused;
    if (reportInfo.exists() && !reportInfo.isFile()) {
        // Reading a named pipe or a device would wait for a writer that may never come.
        refused = QStringLiteral("the render report is not a regular file: ");
    } else if (reportInfo.exists() && launcherStart.isValid()
        && reportInfo.lastModified().toUTC().msecsTo(launcherStart) > reportTimeSlackMs) {
        // msecsTo gives how long before the start the report was written: 3000 ms is refused,
        // exactly 2000 ms passes, and a report newer than the start gives a negative number and
        // passes.
        refused = QStringLiteral("the render report was written before Vexa Render started: ");
    }
    if (!reportInfo.exists() || !refused.isEmpty()) {
        if (!refused.isEmpty())
            LOG(INFO) << refused.toStdString() << reportPath.toStdString();
        LOG(INFO) << "Render Error, could not continue";
        showRenderFailed();
        return false;
    }

    LOG(INFO) << "Render Success, collecting results...";
    // Checked again as it is opened: the renderer's folder may have changed since.
    const platform::BoundedRead read
        = platform::readBoundedFile(reportPath, resultrecord::maxReportBytes);
    // A failed read does not return here: the bytes still go through the parser, and hasItems
    // below settles the outcome.
    if (!read.ok)
        LOG(INFO) << "the render report could not be read: " << read.why.toStdString();
    const QString text = textcut::utf8UpToNul(read.bytes);
    LOG(INFO) << "Render Results: " << text.toStdString();

    *report = resultrecord::parseReport(text);
    // Cleared because runRecord carries over from one render of a series to the next, and a report
    // without items returns before measureRender sets them.
    runRecord.picTime = 0;
    runRecord.videoTime = 0;
    runRecord.cid = report->cid;
    runRecord.averageFPS = report->fps;
    if (!report->hasItems) {
        showRenderFailed();
        return false;
    }
    return true;
}

void RenderTest::measureRender(const resultrecord::RenderReport &report)
{
    runRecord.picTime = report.picTime;
    runRecord.videoTime = report.videoTime;
    runRecord.totalTime = resultrecord::totalTime(runRecord.picTime, runRecord.videoTime);
    LOG(INFO) << "Generating final results...";
    runRecord.renderQuality = readRenderQuality();
    runRecord.resolutionScale
        = resultrecord::readResolutionScale(installationFile(QStringLiteral("usr/usr.ini")));
}

bool RenderTest::saveResults(QString *outputFullPath)
{
    resultrecord::RecordForm form = resultrecord::RecordForm::Submission;
    // An empty path is the sign for no file: a headless run without an output folder leaves it
    // empty and still returns true.
    outputFullPath->clear();
    if (!silence) {
        *outputFullPath = installationFile(QStringLiteral("VexaBenchmarkResults.json"));
    } else if (!outputPath.isEmpty()) {
        form = resultrecord::RecordForm::HeadlessFile;
        // The resolved folder replaces the member, so later renders and showSummary pass it
        // through headlessResultFolder again.
        outputPath = resultrecord::headlessResultFolder(outputPath, installPath);
        *outputFullPath
            = outputPath + resultrecord::headlessResultFileName(QDateTime::currentDateTime());
    } else {
        form = resultrecord::RecordForm::HeadlessBare;
    }
    const QByteArray record = resultrecord::recordText(resultrecord::buildRecord(runRecord, form));

    bool saved = true;
    if (!outputFullPath->isEmpty()) {
        // A headless result file never replaces an earlier one; the windowed record file is the
        // one the submission reads, made again for each run.
        unsavedWhy.clear();
        // writeNewResultFile takes the path by pointer and may change it, so the log line and the
        // caller use it only after the call.
        saved = silence ? resultrecord::writeNewResultFile(outputFullPath, record, &unsavedWhy)
                        : resultrecord::writeResultFile(*outputFullPath, record, &unsavedWhy);
        LOG(INFO) << "outputFullPath: " << outputFullPath->toStdString();
        if (!saved)
            LOG(WARNING) << "could not write " << outputFullPath->toStdString() << ": "
                         << unsavedWhy.toStdString();
    }
    LOG(INFO) << "Overall Results: " << record.toStdString();
    addToHistory();
    return saved;
}

void RenderTest::endHeadlessRun(const QString &outputFullPath, bool saved)
{
    // Must come before renderCompleted, which adds this render to the series: the printed number
    // is the series size plus one.
    printHeadlessResults(outputFullPath, saved);
    // Results that were to be kept and could not be are no success, whatever the console shows.
    if (!saved)
        setExitCode(unsavedResultsExitCode);
    // With three renders asked for, the first two return here and renderEachRun goes on; the third
    // falls through and ends the application.
    if (!renderCompleted(saved ? outputFullPath : QString()))
        return;
    displaysystemrelatedinfo::instance()->quitLoop();
    close();
    qApp->quit();
}

void RenderTest::printHeadlessResults(const QString &outputFullPath, bool saved)
{
    QByteArray console;
    if (series.requested > 1) {
        // Several renders: the machine once, then a line for each render.
        const int render = series.renders.size() + 1;
        if (render == 1)
            console += runsconsole::machineLines(runRecord);
        console += runsconsole::renderLine(render, series.requested, runRecord,
            QDir::toNativeSeparators(outputFullPath), saved, unsavedWhy);
        const QString caution = runconditions::warning(runConditions);
        if (!caution.isEmpty())
            console += caution.toUtf8() + '\n';
    } else {
        console = resultrecord::consoleReport(runRecord, outputFullPath, saved, unsavedWhy);
        console += runconditions::consoleLines(runConditions, console.endsWith("\n\n"));
    }
    // The record's values are the renderer's and the machine's words: shown, never obeyed.
    const QByteArray shown = terminaltext::shown(console);
    // With JSON output on, this goes to stderr, leaving stdout to the JSON.
    standardoutput::write(reportStream(), shown);
}

QString RenderTest::formatDuration(int ms)
{
    return durationText(ms);
}

QString RenderTest::readRenderQuality()
{
    const int quality
        = resultrecord::readQualitySetting(installationFile(QStringLiteral("usr/usr.ini")));
    LOG(INFO) << "render quality: " << quality;
    return resultrecord::renderQualityName(quality);
}
