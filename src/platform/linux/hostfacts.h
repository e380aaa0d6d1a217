#pragma once

#include <QString>

// Facts of the Linux host that stand in for the registry's description of Windows and of the
// processor, read from the texts of /etc/os-release and /proc/cpuinfo.
namespace hostfacts {

// The value of KEY=value (quotes removed) in os-release text; empty when absent.
QString osReleaseValue(const QString &osRelease, const QString &key);

// The processor's name as lscpu gives it: the first "model name" (x86 and others that have one);
// else the cores' names from their "CPU implementer" and "CPU part" numbers ("Cortex-A72"; on a
// machine of two kinds of core both, "Cortex-A55 + Cortex-A76"); else "Processor" or
// "cpu model". The board's "Hardware" line names no processor. `note`, when given, tells why a
// name was not the one the kernel printed, or that part numbers were unknown; empty otherwise.
QString processorName(const QString &cpuinfo, QString *note = nullptr);

} // namespace hostfacts
