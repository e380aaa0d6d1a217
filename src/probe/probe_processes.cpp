#include "probe/displaysystemrelatedinfo.h"

#include "platform/processes.h"
#include "probe/gpumemory.h"
#include "probe/rendererprocess.h"

#include <glog/logging.h>

void displaysystemrelatedinfo::getUsedGPUMemory(float &usedMemory)
{
    LOG(INFO) << "Check GPU Mem...";
    const QString printed
        = executeProgram({ gpumemory::counterCommand() }, QStringLiteral("powershell.exe"), 15000)
              .simplified();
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
