#pragma once

#include <QByteArray>
#include <QVariant>

// A registry value's bytes as the program reads them, by the value's type: REG_DWORD (and its
// big-endian form) as an unsigned 32-bit number, REG_QWORD as an unsigned 64-bit number, REG_SZ
// and REG_EXPAND_SZ as text (not expanded), REG_MULTI_SZ as a list of texts, everything else
// (REG_BINARY, REG_NONE, the drivers' own types) as bytes. Values are outside input: a number
// too short for its type reads as its bytes, and a text ends at its first NUL or its end.
namespace registrydata {

QVariant value(unsigned long type, const QByteArray &bytes);

} // namespace registrydata
