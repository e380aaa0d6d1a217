#include "probe/commandoutput.h"

#include "base/textcut.h"

namespace commandoutput {

QString decode(const QByteArray &bytes)
{
    return QString::fromLocal8Bit(textcut::upToNul(bytes));
}

} // namespace commandoutput
