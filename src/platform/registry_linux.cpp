// Placeholder until the registry store lands.
#include "registry.h"

namespace platform {
QSettings::Format registryFormat() { return QSettings::IniFormat; }
std::unique_ptr<QSettings> openRegistryKey(const QString &) { return std::make_unique<QSettings>(); }
QVariant registryValue(const QSettings &key, const QString &name) { return key.value(name); }
bool registryContains(const QSettings &key, const QString &name) { return key.contains(name); }
} // namespace platform
