#pragma once

#include "probe/gpuinfo.h"

#include <QByteArray>
#include <QList>
#include <QString>

// Reading the text report of the DirectX diagnostic tool: sections introduced by a line of
// hyphens, a title and another line of hyphens; in "Display Devices", one "key: value" line per
// entry, each device repeating the same keys.
namespace dxdiagreport {

// The most of a report that is read; the display section comes early in a real one.
constexpr qint64 maximumReportSize = 16 * 1024 * 1024;
// A machine has a handful of display devices; a report that lists more is not believed.
constexpr int maximumDevices = 64;

// The cards of the "Display Devices" section, in report order; a device without a card name
// or chip type is left out. The report is UTF-8, ended by a NUL byte if it holds one.
QList<GPUInfo> displayCards(const QByteArray &report);

// Whole GB from a "Dedicated Memory" value such as "8031 MB": (n + 1023) / 1024 with n its first
// word; 0 when that word is not a number of megabytes.
int dedicatedMemoryGigabytes(const QString &value);

} // namespace dxdiagreport
