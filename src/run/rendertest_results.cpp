#include "run/rendertest.h"

#include "probe/displaysystemrelatedinfo.h"
#include "run/resultrecord.h"

#include <glog/logging.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>

#include <cstdio>

QString RenderTest::installationFile(const QString &name) const
{
    return QDir::toNativeSeparators(installPath + QLatin1Char('/') + name);
}

void RenderTest::showRenderFailed()
{
    showStatus(tr("Render Failed"),
        tr("Program error, the current process has been interrupted, please try again.\t⚠"));
    showTestAgain();
}

void RenderTest::gatherResults()
{
    LOG(INFO) << "Vexa Render exited";
    const QString reportPath = installationFile(QStringLiteral("render_queue_report.txt"));
    if (!QFile::exists(reportPath)) {
        LOG(INFO) << "Render Error, could not continue";
        showRenderFailed();
        return;
    }

    LOG(INFO) << "Render Success, collecting results...";
    QByteArray bytes;
    QFile reportFile(reportPath);
    if (reportFile.open(QIODevice::ReadOnly | QIODevice::Text)) {
        bytes = reportFile.read(resultrecord::maxReportBytes);
        reportFile.close();
    }
    const QString text = resultrecord::reportText(bytes);
    LOG(INFO) << "Render Results: " << text.toStdString();

    const resultrecord::RenderReport report = resultrecord::parseReport(text);
    picTime = 0;
    videoTime = 0;
    cid = report.cid;
    averageFPS = report.fps;
    if (!report.hasItems) {
        showRenderFailed();
        return;
    }
    picTime = report.picTime;
    videoTime = report.videoTime;
    totalTime = resultrecord::totalTime(picTime, videoTime);
    LOG(INFO) << "Generating final results...";

    resultrecord::ResultValues values;
    values.averageFPS = averageFPS;
    values.cid = cid;
    values.cpu = cpuInfo;
    values.gpu = gpuInfo;
    values.installerVersion = installerVersion;
    values.totalMemory = totalMemory;
    values.os = osInfo;
    values.screen = screenInfo;
    values.renderQuality = readRenderQuality();
    values.picTime = picTime;
    values.videoTime = videoTime;
    values.totalTime = totalTime;

    resultrecord::RecordForm form = resultrecord::RecordForm::Submission;
    QString outputFullPath;
    if (!silence) {
        outputFullPath = installationFile(QStringLiteral("VexaBenchmarkResults.json"));
    } else if (!outputPath.isEmpty()) {
        form = resultrecord::RecordForm::HeadlessFile;
        outputPath = resultrecord::headlessResultFolder(outputPath, installPath);
        outputFullPath
            = outputPath + resultrecord::headlessResultFileName(QDateTime::currentDateTime());
    } else {
        form = resultrecord::RecordForm::HeadlessBare;
    }
    const QByteArray record = resultrecord::recordText(resultrecord::buildRecord(values, form));

    bool saved = false;
    if (!outputFullPath.isEmpty()) {
        saved = resultrecord::writeResultFile(outputFullPath, record);
        LOG(INFO) << "outputFullPath: " << outputFullPath.toStdString();
        if (!saved)
            LOG(WARNING) << "could not write " << outputFullPath.toStdString();
    }
    LOG(INFO) << "Overall Results: " << record.toStdString();
    addToHistory(values);

    if (!silence) {
        uploadResults();
        return;
    }
    const QByteArray console = resultrecord::consoleReport(values, outputFullPath, saved);
    std::fwrite(console.constData(), 1, size_t(console.size()), stdout);
    std::fflush(stdout);
    if (!renderCompleted(values, saved ? outputFullPath : QString()))
        return;
    displaysystemrelatedinfo::instance()->quitLoop();
    close();
    qApp->quit();
}

QString RenderTest::formatDuration(int ms)
{
    return resultrecord::formatDuration(ms);
}

QString RenderTest::readRenderQuality()
{
    const int quality
        = resultrecord::readQualitySetting(installationFile(QStringLiteral("usr/usr.ini")));
    LOG(INFO) << "render quality: " << quality;
    return resultrecord::renderQualityName(quality);
}
