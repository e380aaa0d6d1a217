#pragma once

#include <QByteArray>
#include <QString>

namespace commandoutput {

// What an outside program wrote, as the runner hands it on: decoded from the local 8-bit code
// page and ended by the first NUL byte, which Windows programs use as a terminator.
QString decode(const QByteArray &bytes);

} // namespace commandoutput
