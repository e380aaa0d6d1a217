// Any bytes as what PowerShell printed for the video memory in use, taken as the probe takes
// it: the reading is a number of MB that a float holds, never below zero.
#include "probe/commandoutput.h"
#include "probe/gpumemory.h"

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray printed(reinterpret_cast<const char *>(data), int(size));
    const double megabytes = gpumemory::parseMegabytes(commandoutput::decode(printed).simplified());
    if (!std::isfinite(megabytes) || megabytes < 0.0 || megabytes > FLT_MAX)
        std::abort();
    return 0;
}
