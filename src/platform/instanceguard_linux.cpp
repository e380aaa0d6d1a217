#include "platform/instanceguard.h"

#include <QSharedMemory>

namespace platform {

// The segment outlives a holder that crashed or was killed. Its last detach destroys it, so one
// attach and detach removes a leftover that nobody holds, while a running instance keeps its own.
void releaseStaleSegment(QSharedMemory &segment)
{
    if (segment.attach(QSharedMemory::ReadOnly))
        segment.detach();
}

} // namespace platform
