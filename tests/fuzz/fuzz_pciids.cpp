// Any bytes as the PCI ID database: the first four pairs of bytes are the vendor and device
// numbers asked about, the rest is the database's text.
#include "platform/linux/pciids.h"

#include <QBuffer>

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 8)
        return 0;
    QVector<platform::pciids::Ids> devices;
    for (int i = 0; i < 8; i += 4)
        devices.append({ data[i] << 8 | data[i + 1], data[i + 2] << 8 | data[i + 3] });
    QByteArray text(reinterpret_cast<const char *>(data) + 8, int(size - 8));
    QBuffer database(&text);
    database.open(QIODevice::ReadOnly);
    QVector<platform::pciids::Names> names;
    const bool read = platform::pciids::namesFrom(database, devices, names);
    require(names.size() == devices.size());
    for (const platform::pciids::Names &name : names) {
        // A refused database names nothing; a name is one line of text.
        require(read || (name.vendor.isEmpty() && name.device.isEmpty()));
        require(
            !name.vendor.contains(QLatin1Char('\n')) && !name.device.contains(QLatin1Char('\n')));
    }
    return 0;
}
