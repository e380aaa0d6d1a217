/*
 * Formats facts passed in by the caller into record texts; nothing here queries the system.
 */
#include "probe/hostinfo.h"

namespace hostinfo {

QString osText(const QString &productName, const QString &displayVersion, const QString &build)
{
    constexpr int firstWindows11Build = 22000;
    QString product = productName;
    // A build that is not a number reads as 0 and leaves the name alone; "Windows 10 Pro" with
    // build 22631 becomes "Windows 11 Pro".
    if (build.toInt() >= firstWindows11Build)
        product.replace(QLatin1String("10"), QLatin1String("11"));
    return product + QLatin1Char(' ') + displayVersion + QLatin1Char(' ') + build;
}

quint64 gigabytesRoundedUp(quint64 bytes)
{
    constexpr quint64 gigabyte = Q_UINT64_C(1) << 30;
    return bytes / gigabyte + (bytes % gigabyte != 0 ? 1 : 0);
}

QString memoryText(quint64 totalBytes, quint64 availableBytes)
{
    return QString::number(gigabytesRoundedUp(totalBytes)) + QLatin1Char('\n')
        + QString::number(gigabytesRoundedUp(availableBytes));
}

QString screenText(const QList<QSize> &screenSizes)
{
    // An empty list yields "Screen 1: 0 X 0".
    const int count = qMax(1, screenSizes.size());
    QString text;
    for (int i = 1; i <= count; ++i) {
        const QSize size = i <= screenSizes.size() ? screenSizes.at(i - 1) : QSize(0, 0);
        text += QStringLiteral("Screen %1: %2 X %3\n").arg(i).arg(size.width()).arg(size.height());
    }
    // The last line feed goes first, or the text would end in " | ".
    text.chop(1);
    return text.replace(QLatin1Char('\n'), QLatin1String(" | "));
}

} // namespace hostinfo
