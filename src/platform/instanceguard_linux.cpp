// Placeholder until the guard lands.
#include "instanceguard.h"

namespace platform {
void releaseStaleSegment(QSharedMemory &) {}
} // namespace platform
