#pragma once

#include <QByteArray>
#include <QtGlobal>

// The kernel's memory report, /proc/meminfo, which stands in for Windows' memory status.
namespace meminfo {

// Reads "MemTotal" and "MemAvailable" (in kB) as bytes. False when either is missing or
// not a plain number that fits; the outputs are then unchanged.
bool parse(const QByteArray &text, quint64 &totalBytes, quint64 &availableBytes);

} // namespace meminfo
