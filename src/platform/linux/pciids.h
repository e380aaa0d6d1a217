#pragma once

#include <QString>
#include <QVector>

class QIODevice;

// The system's PCI ID database (the pci.ids text that lspci reads): the names of a device's maker
// and of the device itself, as the database spells them.
namespace platform::pciids {

struct Names
{
    QString vendor; // "Intel Corporation"; empty when the database does not know the vendor
    QString device; // "CoffeeLake-S GT2 [UHD Graphics 630]"; empty when it does not know the device
};

struct Ids
{
    int vendor = 0;
    int device = 0;
};

// The names of each device, in the order given. False when the database
// (settings::pciIdsPath(), else the system's) cannot be read or is not one that lspci would read;
// the names then stay empty.
bool lookUp(const QVector<Ids> &devices, QVector<Names> &names);

// The same from the database's text, read line by line to its end: memory holds one line at a
// time and the names asked for. False, with every name empty, on a line that lspci's library
// refuses (a line too long, too deeply nested, without its numbers or without a name).
bool namesFrom(QIODevice &database, const QVector<Ids> &devices, QVector<Names> &names);

} // namespace platform::pciids
