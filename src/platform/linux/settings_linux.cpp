/*
 * Settles where the Linux code finds its registry store, its logs, and the system files and
 * library it consults. Apart from the log folder, an environment variable names each place. The
 * values are worked out anew on every call, so a changed variable takes effect at the next one.
 */
#include "platform/linux/hostsettings.h"
#include "platform/settings.h"

#include "platform/userfolder.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString fromEnvironment(const char *name, const QString &fallback)
{
    // A variable set to empty text counts as unset: an empty VEXA_SYSFS_ROOT still gives "/sys".
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

} // namespace

namespace settings {

QString registryDir()
{
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return fromEnvironment("VEXA_REGISTRY_DIR", config + QStringLiteral("/VexaBenchmark/registry"));
}

QString userLogDir()
{
    // Qt 5 has no standard location for state files; ~/.local/state is where desktops expect them.
    const QString state
        = platform::userBaseFolder("XDG_STATE_HOME", QStringLiteral(".local/state"));
    // An empty base stays empty; adding the suffix to it would give "/VexaBenchmark/logs" at the
    // system's root.
    return state.isEmpty() ? QString() : state + QStringLiteral("/VexaBenchmark/logs");
}

QString nvidiaLibraryPath()
{
    return fromEnvironment("VEXA_NVML_LIBRARY", QStringLiteral("libnvidia-ml.so.1"));
}

QString sysfsRoot()
{
    return fromEnvironment("VEXA_SYSFS_ROOT", QStringLiteral("/sys"));
}

QString meminfoFile()
{
    return fromEnvironment("VEXA_MEMINFO_FILE", QStringLiteral("/proc/meminfo"));
}

QString procRoot()
{
    return fromEnvironment("VEXA_PROC_ROOT", QStringLiteral("/proc"));
}

QString amdgpuIdsPath()
{
    return fromEnvironment("VEXA_AMDGPU_IDS", QStringLiteral("/usr/share/libdrm/amdgpu.ids"));
}

QString pciIdsPath()
{
    // Without a fallback, an unset variable gives an empty path.
    return qEnvironmentVariable("VEXA_PCI_IDS");
}

} // namespace settings
