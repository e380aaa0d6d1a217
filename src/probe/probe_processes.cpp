#include "probe/displaysystemrelatedinfo.h"

#include "platform/displayadapters.h"
#include "platform/executables.h"
#include "platform/processes.h"
#include "probe/gpumemory.h"
#include "probe/rendererprocess.h"

#include <glog/logging.h>

namespace {

// The performance counters' answer has a time limit: a stalled query must not hold the run.
constexpr int counterTimeLimitMs = 15000;

} // namespace

void displaysystemrelatedinfo::getUsedGPUMemory(float &usedMemory, const GPUInfo &gpu)
{
    LOG(INFO) << "Check GPU Mem...";
    // Where Windows' own tools are there, its performance counters say, through PowerShell; a
    // missing counter (or PowerShell) prints nothing and counts as 0.
    if (platform::windowsProgramAvailable(QStringLiteral("powershell.exe"))) {
        const QString printed = executeProgram(
            { gpumemory::counterCommand() }, QStringLiteral("powershell.exe"), counterTimeLimitMs)
                                    .simplified();
        LOG(INFO) << "Used GPU Memory " << printed.toStdString();
        usedMemory = static_cast<float>(gpumemory::parseMegabytes(printed));
        LOG(INFO) << "Used GPU Memory " << usedMemory;
        return;
    }
    // The host's driver counts the memory in use on the chosen card; nothing counts it when no
    // driver says.
    // A card whose size is unknown has nothing to subtract its memory in use from: its video
    // memory is not judged.
    quint64 bytes = 0;
    const bool counted
        = gpu.vram > 0 && platform::videoMemoryInUse(gpu.name, gpu.pciAddress, bytes);
    if (gpu.vram <= 0 && gpu.name.isEmpty())
        LOG(INFO) << "No graphics card was found: no memory in use is counted and the video "
                     "memory check is skipped";
    else if (gpu.vram <= 0)
        LOG(INFO) << "The video memory of " << gpu.name.toStdString()
                  << " is unknown: its memory in use is not counted and the video memory check "
                     "is skipped";
    const QString printed = counted ? gpumemory::megabytesText(bytes) : QString();
    LOG(INFO) << "Used GPU Memory " << printed.toStdString();
    usedMemory = static_cast<float>(gpumemory::parseMegabytes(printed));
    LOG(INFO) << "Used GPU Memory " << usedMemory;
}

bool displaysystemrelatedinfo::isRendererRunning()
{
    const QStringList names = platform::runningImageNames();
    for (const QString &name : names) {
        if (rendererprocess::isRendererImageName(name))
            return true;
    }
    return false;
}
