#pragma once

#include <QString>

// The settings that point the Linux answers at the host's own trees and files, or at a sandbox
// that stands in for them; environment variables like every other setting.
namespace settings {

// Folder of the registry store: one .reg file per hive.
QString registryDir();
// NVIDIA's management library, loaded at run time.
QString nvidiaLibraryPath();
// Root of the sysfs tree in which graphics devices and their drivers, processor clocks,
// throttle counters and power supplies are looked for.
QString sysfsRoot();
// The kernel's memory report, from which total and available memory are read.
QString meminfoFile();
// The PCI ID database that names graphics devices; empty for the system's.
QString pciIdsPath();
// libdrm's table of AMD's product names by device and revision.
QString amdgpuIdsPath();
// Root of the proc tree from which the processor time of the host's processes and the
// processor's name (cpuinfo) are read.
QString procRoot();

} // namespace settings
