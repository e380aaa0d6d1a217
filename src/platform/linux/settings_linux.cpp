#include "platform/linux/hostsettings.h"
#include "platform/settings.h"

#include "platform/userfolder.h"

#include <QDir>
#include <QStandardPaths>

namespace {

QString fromEnvironment(const char *name, const QString &fallback)
{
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

bool runConditionsWatched()
{
    return qEnvironmentVariable("VEXA_RUN_CONDITIONS") != QLatin1String("off");
}

QString amdgpuIdsPath()
{
    return fromEnvironment("VEXA_AMDGPU_IDS", QStringLiteral("/usr/share/libdrm/amdgpu.ids"));
}

QString pciIdsPath()
{
    return qEnvironmentVariable("VEXA_PCI_IDS");
}

// The maker's hosts are not known yet; the defaults are reserved names that never resolve.
QString apiHostTest()
{
    return fromEnvironment("VEXA_API_HOST_TEST", QStringLiteral("api-test.vexa.example"));
}
QString apiHostPre()
{
    return fromEnvironment("VEXA_API_HOST_PRE", QStringLiteral("api-pre.vexa.example"));
}
QString apiHostCn()
{
    return fromEnvironment("VEXA_API_HOST_CN", QStringLiteral("api-cn.vexa.example"));
}
QString apiHostUsa()
{
    return fromEnvironment("VEXA_API_HOST_USA", QStringLiteral("api-usa.vexa.example"));
}
QString webHostTest()
{
    return fromEnvironment("VEXA_WEB_HOST_TEST", QStringLiteral("www-test.vexa.example"));
}
QString webHostCn()
{
    return fromEnvironment("VEXA_WEB_HOST_CN", QStringLiteral("www-cn.vexa.example"));
}
QString webHostUsa()
{
    return fromEnvironment("VEXA_WEB_HOST_USA", QStringLiteral("www-usa.vexa.example"));
}

QString serviceCaFile()
{
    return qEnvironmentVariable("VEXA_SERVICE_CA_FILE");
}

int serviceTimeoutMs()
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue("VEXA_SERVICE_TIMEOUT_MS", &ok);
    return ok && value > 0 ? value : 30000;
}

QString serviceProxy()
{
    for (const char *name : { "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY" }) {
        const QString value = qEnvironmentVariable(name);
        if (!value.isEmpty())
            return value;
    }
    return QString();
}

QString noProxy()
{
    return fromEnvironment("no_proxy", qEnvironmentVariable("NO_PROXY"));
}

QString instanceDir()
{
    return qEnvironmentVariable("VEXA_INSTANCE_DIR");
}

QString commandName()
{
    const QString name = qEnvironmentVariable("VEXA_COMMAND_NAME");
    if (name.size() > 64 || name.contains(QLatin1Char('/')))
        return QString();
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    return name;
}

} // namespace settings
