/*
 * Each cut looks for one position and takes -1 as nothing to cut.
 */
#include "base/textcut.h"

#include <algorithm>

namespace textcut {

QByteArray upToNul(const QByteArray &bytes)
{
    const int nul = bytes.indexOf('\0');
    return nul < 0 ? bytes : bytes.left(nul);
}

QString utf8UpToNul(const QByteArray &bytes)
{
    return QString::fromUtf8(upToNul(bytes));
}

QString utf16UpToNul(const QByteArray &bytes)
{
    // The explicit length means no terminator is needed; 7 bytes give 3 units.
    const QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    const int nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

int lastSeparator(const QString &path)
{
    return std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
}

QString fileNameOf(const QString &path)
{
    // Without a separator this is mid(0), the whole path; "a\b/c.txt" has its last one at 3 and
    // gives "c.txt".
    return path.mid(lastSeparator(path) + 1);
}

QString folderOf(const QString &path)
{
    const int separator = lastSeparator(path);
    // A separator at position 0, as in "/file", gives an empty folder.
    return separator < 0 ? path : path.left(separator);
}

} // namespace textcut
