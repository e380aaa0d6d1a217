// Any bytes as a registry store file. What reads as a store must be written back and read again
// to the very same values, or a change the program saves would alter or lose the user's others.
#include "platform/regfile.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QSettings::SettingsMap values;
    if (!regfile::parse(bytes, values)) {
        if (!values.isEmpty())
            __builtin_trap();
        return 0;
    }
    const QByteArray written = regfile::serialize(QStringLiteral("HKEY_CURRENT_USER"), values);
    QSettings::SettingsMap again;
    if (!regfile::parse(written, again) || again != values)
        __builtin_trap();
    return 0;
}
