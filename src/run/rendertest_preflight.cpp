/*
 * Decides whether a render may start, and fills in the machine's part of the run record on the
 * way. Control runs straight down: the log is moved, a running renderer is ruled out, then free
 * video memory and free RAM are each measured and held against a minimum. The first check that
 * fails hands back what failStage returns, so the probes below it are not made. The probe writes
 * what it finds into runRecord, which the result code later turns into the saved record.
 */
#include "run/rendertest.h"

#include "base/logfiles.h"
#include "platform/displayadapters.h"
#include "probe/displaysystemrelatedinfo.h"
#include "run/preflight.h"
#include "run/programversion.h"

#include <glog/logging.h>

#include <QDir>
#include <QFileInfo>

bool RenderTest::checkSystemResources()
{
    // From here on the benchmark's log lives beside the renderer's own logs.
    const QString logDir = preflight::logFolder(installPath, QDir::separator());
    // An installation that the user cannot write into keeps the log where it is.
    if (logfiles::folderTakesFiles(logDir)) {
        const QString baseName = preflight::logBaseName(installPath, QDir::separator());
        // Asks for one fewer than keptPerKind because the log opened on the next line makes up the
        // number: were keptPerKind 5, the count passed would be 4.
        logfiles::removeOldLogs(logDir, QFileInfo(baseName).fileName(), logfiles::keptPerKind - 1);
        // glog also writes warnings and errors to the INFO destination, so this one call covers
        // the LOG(WARNING) lines too.
        google::SetLogDestination(google::GLOG_INFO, QFile::encodeName(baseName).constData());
    }
    LOG(INFO) << "注意:检查Vexa版本以及安装路径的logs在用户的临时文件下，Benchmark关闭后会自动删除";
    LOG(INFO) << programversion::versionText().toStdString();

    displaysystemrelatedinfo *probe = displaysystemrelatedinfo::instance();

    LOG(INFO) << "\n\n------------------------------Checking if Vexa Render is "
                 "running...-------------------------------------\n";
    showStatus(QString(), tr("Is Vexa Render running..."));
    if (probe->isRendererRunning()) {
        LOG(INFO) << "Vexa Render is Running in your computer, please shut it down and try again";
        return failStage(tr("Test failed"), tr("Vexa Render is running. Please exit first.\t⚠"));
    }
    LOG(INFO) << "Vexa Render is not Running";

    LOG(INFO) << "\n\n------------------------------Checking GPU "
                 "Information...-------------------------------------\n\n";
    showStatus(QString(), tr("GPU Check..."));
    // The chosen card's memory in use is looked up among the cards just described.
    const platform::CardSurvey survey;
    // Must come first: getUsedGPUMemory takes the gpuInfo filled here, and the free amount is
    // worked out from its vram.
    probe->getGPUInfo(runRecord.gpuInfo, installPath);
    probe->getUsedGPUMemory(runRecord.usedGPUMemory, runRecord.gpuInfo);
    const float freeVideoMemory
        = preflight::freeVideoMemory(runRecord.gpuInfo.vram, runRecord.usedGPUMemory);
    LOG(INFO) << preflight::videoMemoryLogLine(runRecord.gpuInfo.vram, freeVideoMemory);
    if (preflight::videoMemoryTooLow(freeVideoMemory)) {
        LOG(INFO) << "It is below minimal requirement :"
                  << preflight::minimumText(preflight::minimumVideoMemoryGB).toStdString() << "GB";
        return failStage(tr("Test failed"),
            preflight::shortageMessage(tr("The remaining video memory is less than"),
                preflight::minimumVideoMemoryGB, tr("GB. Please close some software first.\t⚠")));
    }

    LOG(INFO) << "\n\n------------------------------Checking Memory "
                 "Information...-------------------------------------\n\n";
    showContent(tr("RAM Check..."));
    QString memoryReport;
    probe->getMemoryInfo(memoryReport);
    const preflight::MemoryLines memory = preflight::splitMemoryReport(memoryReport);
    // Stored before the check, so the record holds both figures even when the stage fails for want
    // of RAM.
    runRecord.totalMemory = memory.total;
    runRecord.availableMemory = memory.available;
    LOG(INFO) << "Total Memory " << runRecord.totalMemory.toStdString()
              << " GB. The available Memory " << runRecord.availableMemory.toStdString() << " GB";
    if (preflight::systemMemoryTooLow(runRecord.availableMemory)) {
        LOG(INFO) << "It is below minimal requirement :"
                  << preflight::minimumText(preflight::minimumSystemMemoryGB).toStdString();
        return failStage(tr("Test failed"),
            preflight::shortageMessage(tr("The remaining RAM is less than "),
                preflight::minimumSystemMemoryGB, tr("GB. Please close some software first.\t⚠")));
    }

    LOG(INFO) << "\n\n------------------------------Checking CPU "
                 "Information...-------------------------------------\n\n";
    // Nothing from here on can fail the stage; CPU, screen and OS only describe the machine in the
    // record.
    probe->getCPUInfo(runRecord.cpuInfo);
    LOG(INFO) << "\n\n------------------------------Checking screen "
                 "Information...-------------------------------------\n\n";
    probe->getScreenInfo(runRecord.screenInfo);
    LOG(INFO) << "\n\n------------------------------Checking OS "
                 "Information...-------------------------------------\n\n";
    probe->getOSInfo(runRecord.osInfo);
    // Reached only with no renderer running and both memory minimums met.
    return true;
}
