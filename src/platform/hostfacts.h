#pragma once

#include <QString>

// Facts of the Linux host that stand in for the registry's description of Windows and of the
// processor, read from the texts of /etc/os-release and /proc/cpuinfo.
namespace hostfacts {

// The value of KEY=value (quotes removed) in os-release text; empty when absent.
QString osReleaseValue(const QString &osRelease, const QString &key);
// The first processor's name ("model name", or what other architectures call it).
QString processorName(const QString &cpuinfo);

} // namespace hostfacts
