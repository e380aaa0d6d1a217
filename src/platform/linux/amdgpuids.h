#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// libdrm's table of AMD's product names (amdgpu.ids): rows of "device, revision, name" in
// hexadecimal, the same card sold under the name of its revision.
namespace platform::amdgpuids {

// The key of a device and its revision in the table.
constexpr quint32 key(quint32 device, quint32 revision)
{
    return device << 8 | revision;
}

// The names of the table's rows by their key; the first row of a key counts. Lines that are no
// such row (the version, comments, damage) are passed over. Names are kept to printable
// characters and at most `longest` of them.
QHash<quint32, QString> parse(const QByteArray &table, int longest);

} // namespace platform::amdgpuids
