#pragma once

class QSharedMemory;

namespace platform {

// Before the single-instance test: makes sure that a segment left behind by an instance that
// crashed or was killed does not count as a running instance.
void releaseStaleSegment(QSharedMemory &segment);

} // namespace platform
