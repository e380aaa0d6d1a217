#include "platform/memorystatus.h"

#include "platform/meminfo.h"

#include <QFile>

namespace platform {

bool memoryStatus(quint64 &totalBytes, quint64 &availableBytes)
{
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The report is a few kB; anything past this is not part of it.
    constexpr qint64 maximumSize = 64 * 1024;
    quint64 total = 0;
    quint64 available = 0;
    if (!meminfo::parse(file.read(maximumSize), total, available))
        return false;
    totalBytes = total;
    availableBytes = available;
    return true;
}

} // namespace platform
