// Any bytes as a dxdiag report: the parser must end, believe no more devices than it allows, and
// only hand on cards that have a name and a size that is not negative.
#include "probe/dxdiagreport.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray report
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), static_cast<int>(size));
    const QList<GPUInfo> cards = dxdiagreport::displayCards(report);
    if (cards.size() > dxdiagreport::maximumDevices)
        std::abort();
    for (const GPUInfo &card : cards) {
        if (card.name.isEmpty() || card.vram < 0)
            std::abort();
    }
    if (dxdiagreport::dedicatedMemoryGigabytes(QString::fromUtf8(report)) < 0)
        std::abort();
    return 0;
}
