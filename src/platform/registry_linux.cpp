#include "platform/registry.h"

#include "platform/hostfacts.h"
#include "platform/regfile.h"
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QSysInfo>

namespace {

// A store file is small; one that is not is not ours to load.
constexpr qint64 maximumHiveSize = 64 * 1024 * 1024;

bool readHive(QIODevice &device, QSettings::SettingsMap &values)
{
    if (device.size() > maximumHiveSize)
        return false;
    return regfile::parse(device.readAll(), values);
}

bool writeHive(QIODevice &device, const QSettings::SettingsMap &values)
{
    auto *file = qobject_cast<QFileDevice *>(&device);
    const QString path = file ? file->fileName() : QString();
    const QString hive = QFileInfo(path).completeBaseName();
    if (!QFileInfo::exists(path)) {
        const QByteArray bytes = regfile::serialize(hive, values);
        return device.write(bytes) == bytes.size();
    }
    // The store holds what others wrote too: only the values that changed are written, and
    // everything else stays as it was. A file that could not be read, or not be written back
    // as it was, is kept as it is, and the program goes on without the value.
    QFile existing(path);
    QByteArray updated;
    if (!existing.open(QIODevice::ReadOnly) || existing.size() > maximumHiveSize
        || !regfile::update(existing.readAll(), hive, values, updated))
        return false;
    return device.write(updated) == updated.size();
}

QString hiveOf(const QSettings &key)
{
    return QFileInfo(key.fileName()).completeBaseName();
}

QString readHostFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.read(1024 * 1024));
}

// What the host says for the few machine-wide values that Windows keeps in the registry.
QVariant hostValue(const QString &hive, const QString &group, const QString &name)
{
    if (hive.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) != 0)
        return QVariant();
    if (group.compare(QLatin1String("SOFTWARE/Microsoft/Windows NT/CurrentVersion"), Qt::CaseInsensitive) == 0) {
        const QString osRelease = readHostFile(QStringLiteral("/etc/os-release"));
        if (name.compare(QLatin1String("productName"), Qt::CaseInsensitive) == 0) {
            const QString product = hostfacts::osReleaseValue(osRelease, QStringLiteral("NAME"));
            return product.isEmpty() ? QSysInfo::productType() : product;
        }
        if (name.compare(QLatin1String("displayVersion"), Qt::CaseInsensitive) == 0) {
            const QString version = hostfacts::osReleaseValue(osRelease, QStringLiteral("VERSION"));
            return version.isEmpty() ? hostfacts::osReleaseValue(osRelease, QStringLiteral("VERSION_ID")) : version;
        }
        if (name.compare(QLatin1String("currentBuild"), Qt::CaseInsensitive) == 0)
            return QSysInfo::kernelVersion();
    }
    if (group.compare(QLatin1String("HARDWARE/DESCRIPTION/System/CentralProcessor/0"), Qt::CaseInsensitive) == 0
        && name.compare(QLatin1String("ProcessorNameString"), Qt::CaseInsensitive) == 0) {
        const QString processor = hostfacts::processorName(readHostFile(QStringLiteral("/proc/cpuinfo")));
        return processor.isEmpty() ? QSysInfo::currentCpuArchitecture() : processor;
    }
    return QVariant();
}

QString actualName(const QStringList &names, const QString &wanted)
{
    for (const QString &name : names) {
        if (name.compare(wanted, Qt::CaseInsensitive) == 0)
            return name;
    }
    return QString();
}

} // namespace

namespace platform {

QSettings::Format registryFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("reg"), readHive, writeHive, Qt::CaseInsensitive);
    return format;
}

std::unique_ptr<QSettings> openRegistryKey(const QString &windowsPath)
{
    QStringList parts = windowsPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    const QString hive = parts.isEmpty() ? QStringLiteral("HKEY_CURRENT_USER") : parts.takeFirst().toUpper();
    const QString dir = settings::registryDir();
    QDir().mkpath(dir);
    auto key = std::make_unique<QSettings>(dir + QLatin1Char('/') + hive + QStringLiteral(".reg"),
                                           registryFormat());
    // Key names are not case-sensitive either: follow the spelling the store already has.
    for (const QString &part : parts) {
        const QString existing = actualName(key->childGroups(), part);
        key->beginGroup(existing.isEmpty() ? part : existing);
    }
    return key;
}

QVariant registryValue(const QSettings &key, const QString &name)
{
    const QString existing = actualName(key.childKeys(), name);
    if (!existing.isEmpty())
        return key.value(existing);
    return hostValue(hiveOf(key), key.group(), name);
}

bool registryContains(const QSettings &key, const QString &name)
{
    return !actualName(key.childKeys(), name).isEmpty() || hostValue(hiveOf(key), key.group(), name).isValid();
}

void setRegistryValue(QSettings &key, const QString &name, const QVariant &value)
{
    const QString existing = actualName(key.childKeys(), name);
    // A value that already reads as the one given is left alone, and so is the whole store.
    QVariant stored = existing.isEmpty() ? QVariant() : key.value(existing);
    if (stored.isValid() && stored.convert(value.userType()) && stored == value)
        return;
    key.setValue(existing.isEmpty() ? name : existing, value);
}

} // namespace platform
