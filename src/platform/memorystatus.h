#pragma once

#include <QtGlobal>

namespace platform {

// Total and available physical memory in bytes, as Windows' memory status reports them.
// False when the system does not answer; the outputs are then unchanged.
bool memoryStatus(quint64 &totalBytes, quint64 &availableBytes);

} // namespace platform
