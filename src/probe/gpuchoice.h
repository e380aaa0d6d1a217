#pragma once

#include "probe/gpuinfo.h"

#include <QList>
#include <QString>

// The rules by which the probe collects graphics cards from its sources and picks the
// machine's card among them.
namespace gpuchoice {

// A name counts as listed when some card's name contains it or is contained in it, without
// regard to letter case; an empty name is listed as soon as the list holds any card.
bool isListed(const QList<GPUInfo> &list, const QString &name);

// Whether `card` is one the list already holds: the same PCI address where both have one, else
// the same name as isListed has it (names at two PCI addresses are two cards). When it is, what the
// listed card lacks (its size, driver version, maker, address) is taken from `card`, so that a card
// is known by all that its sources say of it.
bool mergeListed(QList<GPUInfo> &list, const GPUInfo &card);

// The first card with the largest video memory. A display-only device is left out while the
// list holds a device known to render, and an integrated card while it holds any other: its memory
// is a share of the system's, not a card's. When no card left in has a known size, the first of
// them that is the boot display, else the first of them, with 0 GB. When the chosen card is a
// remote-display adapter, it takes the name, driver version and maker of the last card of 0 GB,
// keeping its own memory.
GPUInfo chooseCard(const QList<GPUInfo> &list);

// "Find %1 GPU Cards:\n", one "GPU %1: %2 %3 GB %4\n" line per card and a closing "\n";
// empty for an empty list.
QString cardReport(const QList<GPUInfo> &list);

// The maker read from a card's name: "Intel", "AMD", "NVIDIA" or "UNKNOWN".
QString brandFromName(const QString &name);

// NVIDIA's driver version number as its text: 53141 gives "531.41", 53105 gives "531.05".
QString nvidiaDriverVersionText(quint32 version);

// Whole GB (1073741824 bytes), rounded up; 0 for a size that is not a positive number.
int gigabytesFromBytes(double bytes);
int gigabytesFromKilobytes(quint64 kilobytes);

} // namespace gpuchoice
