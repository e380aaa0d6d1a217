#pragma once

#include <QString>

// Video memory in use, in MB with two decimals, in the text form that Windows' performance
// counters print it in through PowerShell and that the log keeps.
namespace gpumemory {

// The one argument of "powershell.exe" that prints the dedicated video memory in use by every
// process, in MB: the sum of the "local usage" counters of "GPU Process Memory" that are not 0.
QString counterCommand();

// The number PowerShell printed, whatever the user's number format: a "," decimal separator
// reads as ".". Anything that is not digits with at most one decimal point gives 0.
double parseMegabytes(const QString &printed);

// A count of bytes as the same query prints it: MB rounded to two decimals, without trailing
// zeros ("13312", "512.75").
QString megabytesText(quint64 bytes);

} // namespace gpumemory
