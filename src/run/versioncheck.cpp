#include "run/versioncheck.h"

#include "base/textcut.h"

#include <QDebug>

#include <algorithm>

namespace versioncheck {

const QVector<QPair<QString, QString>> &supportedVersions()
{
    // Built on the first call and shared after that. The newest row must stay last and the table
    // must not be empty, because both the supported product and the minimum installer version are
    // read with last().
    static const QVector<QPair<QString, QString>> table = {
        { QStringLiteral("2.2.1"), QStringLiteral("2.2.0.0890") },
        { QStringLiteral("2.3.0"), QStringLiteral("2.3.0.0000") },
        { QStringLiteral("2.4.0"), QStringLiteral("2.4.0.0000") },
        { QStringLiteral("2.5.0"), QStringLiteral("2.5.0.0000") },
        { QStringLiteral("2.6.0"), QStringLiteral("2.6.0.0000") },
        { QStringLiteral("2.7.0"), QStringLiteral("2.7.0.0000") },
        { QStringLiteral("2.8.0"), QStringLiteral("2.8.0.0000") },
        { QStringLiteral("2.9.0"), QStringLiteral("2.9.0.0000") },
    };
    return table;
}

QString supportedProductVersion()
{
    return supportedVersions().last().first;
}

QString minimumInstallerVersion()
{
    return supportedVersions().last().second;
}

QString benchmarkPathValueName(const QString &productVersion)
{
    // Without a dot lastIndexOf gives -1, and left(-1) keeps the whole text.
    return QStringLiteral("BenchmarkPath_")
        + productVersion.left(productVersion.lastIndexOf(QLatin1Char('.')));
}

QStringList subkeysInListingOrder(QStringList listing)
{
    // Whole entries are sorted, not bare subkeys, so "a-b/x" comes before "a/x": '-' is lower than
    // '/'.
    std::sort(listing.begin(), listing.end());
    QStringList subkeys;
    for (const QString &entry : qAsConst(listing)) {
        const int slash = entry.indexOf(QLatin1Char('/'));
        if (slash < 0)
            continue; // a value of the key itself, not of a subkey
        const QString subkey = entry.left(slash);
        // Once sorted, the entries of one subkey are neighbours.
        if (subkeys.isEmpty() || subkeys.last() != subkey)
            subkeys.append(subkey);
    }
    return subkeys;
}

QString findRendererEntry(
    const QStringList &subkeys, const std::function<QString(const QString &subkey)> &displayNameOf)
{
    for (const QString &subkey : subkeys) {
        if (displayNameOf(subkey).contains(QLatin1String("Vexa Render"), Qt::CaseSensitive))
            return subkey;
    }
    return QString();
}

QString installPathFrom(const QString &benchmarkPath)
{
    return textcut::folderOf(benchmarkPath);
}

QString configPathFor(const QString &installPath)
{
    return installPath + QStringLiteral("/config.ini");
}

bool installerVersionPasses(const QString &installed, const QString &required)
{
    QStringList mine = installed.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    QStringList wanted = required.split(QLatin1Char('.'), Qt::KeepEmptyParts);
    const int shared = std::min(mine.size(), wanted.size());
    for (int k = 0; k < shared; ++k) {
        QString &a = mine[k];
        QString &b = wanted[k];
        // Components are compared as if they were decimal fractions: "12" against "0000" is 1200.
        const int width = std::max(a.size(), b.size());
        // Padding goes on the right: against "0890", "89" becomes "8900" and so counts as newer.
        a = a.leftJustified(width, QLatin1Char('0'));
        b = b.leftJustified(width, QLatin1Char('0'));
        qDebug().noquote() << a << b;
        const uint x = a.toUInt(nullptr, 10);
        const uint y = b.toUInt(nullptr, 10);
        if (k < 2) {
            if (x != y)
                return false;
            continue;
        }
        if (x != y)
            return x > y;
    }
    for (int k = shared; k < wanted.size(); ++k) {
        if (wanted.at(k).toUInt(nullptr, 10) != 0)
            return false;
    }
    return true;
}

} // namespace versioncheck
