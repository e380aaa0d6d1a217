#include "run/rendertest.h"

#include "platform/executables.h"
#include "run/renderlaunch.h"
#include "run/renderwatch.h"
#include "ui_rendertest.h"

#include <glog/logging.h>

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QProcess>

void RenderTest::renderProject()
{
    ui->startBtn->hide();
    runConditions = RunConditions();
    showRunConditionsWarning();

    // Results left by an earlier run must never be read as this run's.
    const QString reportPath = installationFile(QStringLiteral("render_queue_report.txt"));
    if (QFile::exists(reportPath)) {
        QFile::remove(reportPath);
        LOG(INFO) << "remove render report from last time";
    }
    const QString resultPath = installationFile(QStringLiteral("VexaBenchmarkResults.json"));
    if (QFile::exists(resultPath)) {
        QFile::remove(resultPath);
        LOG(INFO) << "remove Test report from last time";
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

    QProcess process;
    QEventLoop loop;
    // The launcher's output is never read (unread, it would only pile up); what it says on its
    // error stream goes to the benchmark's own.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    bool started = !launcher.isEmpty();
    // A launcher that cannot be started never sends finished: end the wait at once instead.
    connect(&process, &QProcess::errorOccurred, &loop, [&](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) {
            started = false;
            loop.quit();
        }
    });
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), &loop,
        &QEventLoop::quit);
    // The render's conditions are complete before the results are gathered and shown.
    RenderWatch watch;
    const bool showsSeconds = showsElapsedTime();
    if (showsSeconds)
        connect(&watch, &RenderWatch::elapsed, this, &RenderTest::showElapsed);
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
        [this, &watch] { endRenderWatch(watch); });
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
        &RenderTest::gatherResults);
    if (started) {
        // The watch's first sample comes just before the launcher starts, so that what it costs
        // to find its sources is not taken from the render.
        watch.start(showsSeconds);
        emit renderRunning(true);
        process.start(launcher, arguments, QIODevice::ReadWrite);
        if (started)
            loop.exec();
    }

    if (process.state() != QProcess::NotRunning) {
        // The application is ending while the launcher still renders: stop it without
        // gathering results from a render that was cut short.
        process.disconnect();
        process.kill();
        process.waitForFinished();
    }

    if (started)
        emit renderRunning(false);
    QDir::setCurrent(previousDir);
    qDebug() << QDir::currentPath();

    if (!started) {
        const QString what = launcher.isEmpty()
            ? platform::executableName(QStringLiteral("vexa_launcher.exe")) + " not found"
            : launcher + ": " + process.errorString();
        LOG(INFO) << "Vexa Render launcher could not be started: " << what.toStdString();
        showRenderFailed();
        return;
    }
    LOG(INFO) << "Starting rendering";
}
