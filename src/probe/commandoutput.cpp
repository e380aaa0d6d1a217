/*
 * Drops a program's output from its first NUL on, then decodes it.
 */
#include "probe/commandoutput.h"

namespace commandoutput {

QString decode(const QByteArray &bytes)
{
    const int end = bytes.indexOf('\0');
    return QString::fromLocal8Bit(end < 0 ? bytes : bytes.left(end));
}

} // namespace commandoutput
