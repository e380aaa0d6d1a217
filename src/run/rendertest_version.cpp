/*
 * Finds the installed renderer through the registry and decides whether its version lets the run
 * go on. The uninstall entries are searched for the renderer's, that entry gives the benchmark
 * path, and the path gives the installation folder and its config file. The version compared with
 * the minimum comes from that config file, not from the registry. Along the way the check fills
 * installPath, env and the run record's installer version, and each failed step ends it through
 * failStage.
 */
#include "run/rendertest.h"

#include "platform/registry.h"
#include "run/inifile.h"
#include "run/versioncheck.h"

#include <glog/logging.h>

#include <QDebug>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString uninstallKey = QStringLiteral(
    "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\");

// The renderer's config.ini is a few lines; a file far larger is not one.
constexpr qint64 configSizeLimit = 1024 * 1024;

// The name is looked up relative to the group open on the key, so callers enter the entry's subkey
// first.
QString valueOf(const QSettings &key, const QString &name)
{
    return platform::registryValue(key, name).toString();
}

} // namespace

bool RenderTest::checkRendererVersion()
{
    // Cleared before the first early return, so that a check failing there does not leave an
    // earlier run's version in the record.
    runRecord.installerVersion.clear();
    showStatus(tr("Testing"), tr("Vexa Render Version Check..."));
    LOG(INFO) << "\n------------------------------Checking if Vexa Render is installed..."
                 "-------------------------------------\n";
    waitInEventLoop(500);

    const auto uninstall = platform::openRegistryKey(uninstallKey);
    const QStringList subkeys = versioncheck::subkeysInListingOrder(uninstall->allKeys());
    // Groups nest in QSettings: without the endGroup() the next subkey would be looked up inside
    // this one.
    const QString entry = versioncheck::findRendererEntry(subkeys, [&](const QString &subkey) {
        uninstall->beginGroup(subkey);
        const QString name = valueOf(*uninstall, QStringLiteral("DisplayName"));
        uninstall->endGroup();
        return name;
    });
    if (entry.isEmpty()) {
        LOG(INFO) << "There is no Vexa Render in this computer, please install first";
        return failStage(
            tr("Test failed"), tr("Vexa Render is not installed yet. Please install it first.\t⚠"));
    }
    LOG(INFO) << "Vexa Render is found in this computer";

    const QString productVersion = versioncheck::supportedProductVersion();
    const QString minimumVersion = versioncheck::minimumInstallerVersion();
    uninstall->beginGroup(entry);
    const QString displayVersion = valueOf(*uninstall, QStringLiteral("DisplayVersion"));
    const QString benchmarkPath
        = valueOf(*uninstall, versioncheck::benchmarkPathValueName(productVersion));
    uninstall->endGroup();

    // An entry may outlive its files, so a path that is recorded but no longer on disk fails like
    // a missing one.
    if (benchmarkPath.isEmpty() || !QFileInfo::exists(benchmarkPath)) {
        LOG(INFO) << "The version is undesired, current version: " << displayVersion.toStdString()
                  << " Please install " << minimumVersion.toStdString() << " of Vexa Render";
        return failStage(tr("Test failed"),
            tr("Only Vexa Render version ") + productVersion + tr(" is supported\t⚠"));
    }

    installPath = versioncheck::installPathFrom(benchmarkPath);
    const QString configPath = versioncheck::configPathFor(installPath);
    LOG(INFO) << "installPath: " << installPath.toStdString();
    LOG(INFO) << "configPath: " << configPath.toStdString();

    // A missing or unusable file reads as one without the keys.
    const QStringList config = inifile::readTexts(configPath,
        { QStringLiteral("Version/InstallerVersion"), QStringLiteral("Environment/env") },
        configSizeLimit);
    // The texts come in the order the keys were asked for: the version first, then the
    // environment.
    const QString version = config.at(0);
    const QString environment = config.at(1);
    runRecord.installerVersion = version;
    qDebug().noquote() << "InstallerVersion" << runRecord.installerVersion;
    // uploadResults() later hands this on with the submission.
    env = environment;
    qDebug().noquote() << "env" << env;

    LOG(INFO) << "Comparing Vexa Version and Minimum Required Version...";
    // The record already holds the version here, so one that is too low stays in it after the
    // failure.
    if (versioncheck::installerVersionPasses(runRecord.installerVersion, minimumVersion)) {
        LOG(INFO) << "Version Passed:\t Vexa Render " << runRecord.installerVersion.toStdString();
        LOG(INFO) << "Installation Path: " << installPath.toStdString();
        return true;
    }
    LOG(INFO) << "The version is too low, current version: "
              << runRecord.installerVersion.toStdString() << " Please upgrade to newest version";
    return failStage(tr("Test failed"),
        tr("Upgrade Vexa Render to version ") + productVersion + tr(" or above.\t⚠"));
}
