#pragma once

#include <QString>
#include <QVector>

// The system's PCI ID database, read through its own library: the names of a device's maker and
// of the device itself, as the database spells them.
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
// (settings::pciIdsPath(), else the library's own) or its library cannot be read; the names then
// stay empty. The database is read once for all the devices asked about together.
bool lookUp(const QVector<Ids> &devices, QVector<Names> &names);

} // namespace platform::pciids
