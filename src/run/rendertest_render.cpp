#include "run/rendertest.h"

#include "platform/boundprocess.h"
#include "platform/executables.h"
#include "run/renderlaunch.h"
#include "run/renderwatch.h"
#include "ui_rendertest.h"

#include <glog/logging.h>

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

namespace {

// Removes a file an earlier run left; false, with the reason logged, when it is still there.
bool removeFromLastTime(const QString &path, const char *removedLine)
{
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    QFile file(path);
    if (!file.remove()) {
        LOG(INFO) << "could not remove " << path.toStdString()
                  << " from last time: " << file.errorString().toStdString();
        return false;
    }
    LOG(INFO) << removedLine;
    return true;
}

} // namespace

void RenderTest::renderProject()
{
    ui->startBtn->hide();
    launcherStart = QDateTime();
    runConditions = RunConditions();
    showRunConditionsWarning();
    if (!clearLastResults()) {
        LOG(INFO) << "Vexa Render was not started: results from last time are in the way";
        showRenderFailed();
        return;
    }

    showStatus(tr("Testing..."), tr("Do not interrupt the rendering process"));

    qDebug() << installPath << " | " << QDir::currentPath();
    const QString previousDir = QDir::currentPath();
    QDir::setCurrent(installPath);
    qDebug() << QDir::currentPath();

    const QString launcher = renderlaunch::findLauncher(appDir, installPath);
    const QStringList arguments = renderlaunch::launcherArguments(unzipDir + sceneFolder);
    qDebug() << launcher;
    qDebug() << arguments;
    QString failure;
    const bool started = launchRenderer(launcher, arguments, &failure);

    QDir::setCurrent(previousDir);
    qDebug() << QDir::currentPath();
    if (!started) {
        LOG(INFO) << "Vexa Render launcher could not be started: " << failure.toStdString();
        showRenderFailed();
        return;
    }
    LOG(INFO) << "Starting rendering";
}

bool RenderTest::clearLastResults()
{
    // Results left by an earlier run must never be read as this run's: if they cannot be
    // removed, the renderer is not started at all. The record of a windowed run matters only to
    // a windowed run, which submits it.
    const bool reportRemoved
        = removeFromLastTime(installationFile(QStringLiteral("render_queue_report.txt")),
            "remove render report from last time");
    const bool recordRemoved
        = removeFromLastTime(installationFile(QStringLiteral("VexaBenchmarkResults.json")),
            "remove Test report from last time");
    return reportRemoved && (silence || recordRemoved);
}

bool RenderTest::launchRenderer(
    const QString &launcher, const QStringList &arguments, QString *failure)
{
    if (launcher.isEmpty()) {
        *failure = platform::executableName(QStringLiteral("vexa_launcher.exe")) + " not found";
        return false;
    }
    // Killed with the benchmark, however that ends.
    platform::BoundProcess process;
    QEventLoop loop;
    // The launcher's output is never read (unread, it would only pile up); what it and the
    // renderer say on their error stream goes to the log, never onto a terminal's progress line.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QByteArray pendingOutput;
    auto logOutput = [&process, &pendingOutput](bool atEnd) {
        const QStringList lines
            = renderlaunch::takeOutputLines(pendingOutput, process.readAllStandardError(), atEnd);
        for (const QString &line : lines)
            LOG(INFO) << "renderer: " << line.toStdString();
    };
    connect(&process, &QProcess::readyReadStandardError, this, [&logOutput] { logOutput(false); });
    bool started = true;
    // A launcher that cannot be started never sends finished: end the wait at once instead.
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            started = false;
            loop.quit();
        }
    });
    const auto finished = QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished);
    connect(&process, finished, &loop, &QEventLoop::quit);
    // The render's conditions are complete before the results are gathered and shown.
    RenderWatch watch;
    const RenderWatch::Telling telling = elapsedTelling();
    if (telling != RenderWatch::Telling::never) {
        expectRenderTime();
        connect(&watch, &RenderWatch::elapsed, this, &RenderTest::showElapsed);
    }
    connect(&process, finished, this, [this, &watch] { endRenderWatch(watch); });
    connect(&process, finished, this, &RenderTest::gatherResults);

    launcherStart = QDateTime::currentDateTimeUtc();
    // The watch's first sample comes just before the launcher starts, so that what it costs to
    // find its sources is not taken from the render.
    watch.start(telling);
    // The terminal's line is told the time from the start; its first telling is seconds away.
    if (telling == RenderWatch::Telling::withSamples)
        showElapsed(0);
    emit renderRunning(true);
    process.start(launcher, arguments, QIODevice::ReadWrite);
    if (started)
        loop.exec();

    if (process.state() != QProcess::NotRunning) {
        // The application is ending while the launcher still renders: stop it without
        // gathering results from a render that was cut short.
        process.disconnect();
        process.kill();
        process.waitForFinished();
    }
    logOutput(true);
    emit renderRunning(false);
    if (!started)
        *failure = launcher + ": " + process.errorString();
    return started;
}
