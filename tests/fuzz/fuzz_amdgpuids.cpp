// Any bytes as libdrm's table of AMD's product names (amdgpu.ids).
#include "platform/linux/amdgpuids.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray table(reinterpret_cast<const char *>(data), int(size));
    const QHash<quint32, QString> names = platform::amdgpuids::parse(table, 128);
    for (auto name = names.cbegin(); name != names.cend(); ++name) {
        // A key is a device of four hexadecimal digits and a revision of two; a name is one
        // line of printable text, within its bound.
        if (name.key() > 0xFFFFFF || name->isEmpty() || name->size() > 128
            || name->contains(QLatin1Char('\n')))
            std::abort();
    }
    return 0;
}
