#include "platform/memorystatus.h"

#include "platform/boundedfile.h"
#include "platform/linux/hostsettings.h"
#include "platform/linux/meminfo.h"

#include <glog/logging.h>

namespace platform {

bool memoryStatus(quint64 &totalBytes, quint64 &availableBytes)
{
    // The report is a few kB; anything past this is not part of it.
    constexpr qint64 maximumSize = 64 * 1024;
    const BoundedRead report = readBoundedFile(settings::meminfoFile(), maximumSize);
    quint64 total = 0;
    quint64 available = 0;
    bool estimated = false;
    if (!report.ok || !meminfo::parse(report.bytes, total, available, &estimated))
        return false;
    if (estimated)
        LOG(INFO) << "The kernel's memory report has no MemAvailable: available memory estimated "
                     "as MemFree + Buffers + Cached";
    totalBytes = total;
    availableBytes = available;
    return true;
}

} // namespace platform
