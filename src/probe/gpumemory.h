#pragma once

#include <QString>

// Video memory in use, as Windows' performance counters report it through PowerShell.
namespace gpumemory {

// The PowerShell command that sums the dedicated video memory of every process, in MB rounded
// to two decimals.
QString counterCommand();

// The number PowerShell printed, whatever the user's number format: a "," decimal separator
// reads as ".". Anything that is not digits with at most one decimal point gives 0.
double parseMegabytes(const QString &printed);

} // namespace gpumemory
