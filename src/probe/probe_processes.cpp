#include "probe/displaysystemrelatedinfo.h"

#include "platform/displayadapters.h"
#include "platform/processes.h"
#include "probe/gpumemory.h"
#include "probe/rendererprocess.h"

#include <glog/logging.h>

void displaysystemrelatedinfo::getUsedGPUMemory(float &usedMemory, const GPUInfo &gpu)
{
    LOG(INFO) << "Check GPU Mem...";
    // The host's driver counts the memory in use on the chosen card; nothing counts it when no
    // driver says.
    quint64 bytes = 0;
    const QString printed
        = platform::videoMemoryInUse(gpu.name, bytes) ? gpumemory::megabytesText(bytes) : QString();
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
