#include "platform/memorystatus.h"

#include <windows.h>

namespace platform {

bool memoryStatus(quint64 &totalBytes, quint64 &availableBytes)
{
    MEMORYSTATUSEX status = {};
    status.dwLength = sizeof(status);
    if (!::GlobalMemoryStatusEx(&status))
        return false;
    totalBytes = status.ullTotalPhys;
    availableBytes = status.ullAvailPhys;
    return true;
}

} // namespace platform
