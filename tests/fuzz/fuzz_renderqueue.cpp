// Any bytes as the scene's render queue file: the check must end, and a queue only has entries
// when the file listed them.
#include "run/scenepackage.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray json(reinterpret_cast<const char *>(data), int(size));
    const scenepackage::RenderQueue queue = scenepackage::readRenderQueue(json);
    if (queue.size < 0 || (!queue.listed && queue.size != 0))
        std::abort();
    // A queue cannot have more entries than the file has bytes.
    if (queue.size > 0 && size_t(queue.size) > size)
        std::abort();
    return 0;
}
