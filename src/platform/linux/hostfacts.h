#pragma once

#include <QString>

// Facts of the Linux host that stand in for the registry's description of Windows and of the
// processor, read from the texts of /etc/os-release and /proc/cpuinfo.
namespace hostfacts {

// The value of KEY=value (quotes removed) in os-release text; empty when absent.
QString osReleaseValue(const QString &osRelease, const QString &key);

// The processor's name as lscpu gives it, each kind of processor once in the order met and
// joined by " + " ("Cortex-A55 + Cortex-A76"): an ARM core's name from its "CPU implementer" and
// "CPU part" numbers, before the kernel's text (which on many ARM kernels names only the
// architecture); else the kernel's own name, from "model name" (x86 and most others), "cpu"
// (POWER, SPARC), "uarch" (RISC-V) or "Model Name" (LoongArch); else "Processor" or
// "cpu model". The board's "Hardware" line names no processor. At most 8 kinds, each name at
// most 128 characters. `note`, when given, tells why a name is not the one the kernel printed, or
// that part numbers were unknown; empty otherwise.
QString processorName(const QString &cpuinfo, QString *note = nullptr);

} // namespace hostfacts
