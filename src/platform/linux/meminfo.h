#pragma once

#include <QByteArray>
#include <QtGlobal>

// The kernel's memory report, /proc/meminfo, which stands in for Windows' memory status.
namespace meminfo {

// Reads "MemTotal" and "MemAvailable" (in kB) as bytes. A kernel older than 3.14 has no
// "MemAvailable": the available memory is then what those kernels counted as free for a new
// program, "MemFree" + "Buffers" + "Cached", and `estimated` (when given) is set. False when the
// total, or both the available count and any of the three, are missing or not plain numbers
// that fit; the outputs are then unchanged.
bool parse(const QByteArray &text, quint64 &totalBytes, quint64 &availableBytes,
    bool *estimated = nullptr);

} // namespace meminfo
