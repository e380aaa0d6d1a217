#include "platform/settings.h"

// The settings every platform reads alike: the service's hosts and its transport, the run's
// guard folder and the name the program calls itself by.
namespace {

// An empty variable counts as unset: VEXA_PROC_ROOT="" still gives "/proc". Other text is passed
// on untrimmed and unchecked.
QString fromEnvironment(const char *name, const QString &fallback)
{
    const QString value = qEnvironmentVariable(name);
    return value.isEmpty() ? fallback : value;
}

} // namespace

namespace settings {

bool runConditionsWatched()
{
    // Only the exact text "off" turns sampling off; unset, empty, "OFF" and "0" leave it on.
    return qEnvironmentVariable("VEXA_RUN_CONDITIONS") != QLatin1String("off");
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
    // ok is false for an unset or non-numeric variable; zero and negatives also fall back, so
    // "5000" gives 5000 but "0" gives 30000.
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
    if (name.size() > 64 || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return QString();
    for (const QChar c : name) {
        if (c.category() == QChar::Other_Control)
            return QString();
    }
    return name;
}

} // namespace settings
