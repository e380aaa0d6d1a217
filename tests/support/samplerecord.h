#pragma once

#include "results/runrecord.h"

namespace testsupport {

// The run of the examples: a machine with every field of the record set, and the render's
// figures given.
RunRecord sampleRecord(double fps, int picTime, int videoTime);

} // namespace testsupport
