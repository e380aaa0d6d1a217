#pragma once

#include <QString>

// The names of ARM cores by the numbers /proc/cpuinfo gives them ("CPU implementer", "CPU part"),
// as lscpu names them.
namespace armcores {

// "Cortex-A76" for implementer 0x41 and part 0xd0b; empty for numbers the table does not hold.
QString coreName(int implementer, int part);

} // namespace armcores
