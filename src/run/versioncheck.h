#pragma once

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The rules of the renderer installation check that need no window, registry or disk.
namespace versioncheck {

// Renderer product versions with the lowest installer version accepted for each, oldest
// first. The run supports the last row only.
const QVector<QPair<QString, QString>> &supportedVersions();
QString supportedProductVersion();
QString minimumInstallerVersion();

// "BenchmarkPath_" and the major.minor of a product version: "2.9.0" gives "BenchmarkPath_2.9".
QString benchmarkPathValueName(const QString &productVersion);

// The subkeys named by a recursive key listing ("subkey/value" entries), in the listing's
// ascending order of name, each once.
QStringList subkeysInListingOrder(QStringList listing);

// The first subkey whose display name holds "Vexa Render" in that very letter case; empty when
// there is none.
QString findRendererEntry(
    const QStringList &subkeys, const std::function<QString(const QString &subkey)> &displayNameOf);

// The renderer's folder from the full path of a file in it: the path before its last separator
// ("/" or "\"), or the whole path when it has none.
QString installPathFrom(const QString &benchmarkPath);
QString configPathFor(const QString &installPath);

// Whether an installed version (dotted numbers) passes against the required one. Major and minor
// must match exactly; later components decide by the first that differs. A component shorter
// than its counterpart is lengthened with trailing "0"s first, and one that is not a number
// counts as 0.
bool installerVersionPasses(const QString &installed, const QString &required);

} // namespace versioncheck
