#include "platform/registry.h"

#include "base/terminaltext.h"
#include "platform/boundedfile.h"
#include "platform/displayadapters.h"
#include "platform/linux/hostfacts.h"
#include "platform/linux/hostsettings.h"
#include "platform/linux/regfile.h"

#include <glog/logging.h>

#include <glog/logging.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QSysInfo>

#include <cstdio>

namespace {

// A store file is small; one that is not is not ours to load.
constexpr qint64 maximumHiveSize = 64 * 1024 * 1024;

// A store that cannot be read reads as if it held nothing ("Vexa Render is not installed yet"):
// the file and why are named, once for each file, on the error stream and in the log.
void nameUnreadableStore(const QIODevice &device, const QString &why)
{
    static QMutex namedLock;
    static QSet<QString> named;
    const auto *file = qobject_cast<const QFileDevice *>(&device);
    const QString path = file ? file->fileName() : QString();
    {
        const QMutexLocker locker(&namedLock);
        if (named.contains(path))
            return;
        named.insert(path);
    }
    const QString text = QStringLiteral("VexaBenchmark: the registry store %1 cannot be read: %2; "
                                        "it is left as it is, and what it holds is not seen")
                             .arg(QDir::toNativeSeparators(path), why);
    LOG(WARNING) << text.toStdString();
    std::fprintf(stderr, "%s\n", terminaltext::shown(text).toLocal8Bit().constData());
    std::fflush(stderr);
}

bool readHive(QIODevice &device, QSettings::SettingsMap &values)
{
    if (device.size() > maximumHiveSize) {
        nameUnreadableStore(
            device, QStringLiteral("it is larger than %1 bytes").arg(maximumHiveSize));
        return false;
    }
    QString problem;
    if (regfile::parse(device.readAll(), values, &problem))
        return true;
    nameUnreadableStore(device, problem);
    return false;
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
    return QString::fromUtf8(platform::readBoundedFile(path, 1024 * 1024).bytes);
}

const QLatin1String videoGroup("SYSTEM/CurrentControlSet/Control/Video");
const QLatin1String instanceGroup("0000");

bool isHostHive(const QString &hive)
{
    return hive.compare(QLatin1String("HKEY_LOCAL_MACHINE"), Qt::CaseInsensitive) == 0;
}

// The store's own display adapters, when it has any, describe the machine instead of the host.
// The key is the Video key or one below it, spelt as the store spells it.
bool storeHasAdapters(const QSettings &key)
{
    QSettings store(key.fileName(), key.format());
    store.beginGroup(key.group().left(videoGroup.size()));
    return !store.childGroups().isEmpty();
}

// The host's adapter whose key, under the Video key, begins the group's remaining path.
bool hostAdapter(const QSettings &key, const QString &below, platform::DisplayAdapter &found)
{
    if (!isHostHive(hiveOf(key)) || storeHasAdapters(key))
        return false;
    const QString name = below.section(QLatin1Char('/'), 0, 0);
    for (const platform::DisplayAdapter &adapter : platform::displayAdapters()) {
        if (adapter.key.compare(name, Qt::CaseInsensitive) == 0) {
            found = adapter;
            return true;
        }
    }
    return false;
}

// The group's path below the Video key, or a null text for a group elsewhere.
QString belowVideo(const QString &group)
{
    if (!group.startsWith(videoGroup + QLatin1Char('/'), Qt::CaseInsensitive))
        return QString();
    return group.mid(videoGroup.size() + 1);
}

// A display adapter's instance values: the name, the driver's version and, where the host
// tells it, the dedicated memory.
QVariant adapterValue(const platform::DisplayAdapter &adapter, const QString &name)
{
    if (name.compare(QLatin1String("DriverDesc"), Qt::CaseInsensitive) == 0)
        return adapter.name;
    if (name.compare(QLatin1String("DriverVersion"), Qt::CaseInsensitive) == 0)
        return adapter.driverVersion;
    if (name.compare(QLatin1String("HardwareInformation.qwMemorySize"), Qt::CaseInsensitive) == 0
        && adapter.memoryBytes != 0)
        return QVariant::fromValue<qulonglong>(adapter.memoryBytes);
    return QVariant();
}

// The processor's name as lscpu gives it, for ProcessorNameString.
QString hostProcessorName()
{
    QString note;
    const QString cpuinfo = settings::procRoot() + QStringLiteral("/cpuinfo");
    // The kernel's cpuinfo reads as a plain file; anything else at the path could block.
    const QFileInfo file(cpuinfo);
    const QString processor
        = hostfacts::processorName(file.isFile() ? readHostFile(cpuinfo) : QString(), &note);
    if (!note.isEmpty())
        LOG(INFO) << "Processor name: " << note.toStdString();
    if (!processor.isEmpty())
        return processor;
    LOG(INFO) << "Processor name: /proc/cpuinfo names none, the architecture stands in";
    return QSysInfo::currentCpuArchitecture();
}

// What the host says for the few machine-wide values that Windows keeps in the registry.
QVariant hostValue(const QSettings &key, const QString &name)
{
    const QString hive = hiveOf(key);
    const QString group = key.group();
    const QString below = belowVideo(group);
    platform::DisplayAdapter adapter;
    if (!below.isNull() && below.section(QLatin1Char('/'), 1) == instanceGroup
        && hostAdapter(key, below, adapter))
        return adapterValue(adapter, name);

    if (!isHostHive(hive))
        return QVariant();
    if (group.compare(
            QLatin1String("SOFTWARE/Microsoft/Windows NT/CurrentVersion"), Qt::CaseInsensitive)
        == 0) {
        const QString osRelease = readHostFile(QStringLiteral("/etc/os-release"));
        if (name.compare(QLatin1String("productName"), Qt::CaseInsensitive) == 0) {
            const QString product = hostfacts::osReleaseValue(osRelease, QStringLiteral("NAME"));
            return product.isEmpty() ? QSysInfo::productType() : product;
        }
        if (name.compare(QLatin1String("displayVersion"), Qt::CaseInsensitive) == 0) {
            const QString version = hostfacts::osReleaseValue(osRelease, QStringLiteral("VERSION"));
            return version.isEmpty()
                ? hostfacts::osReleaseValue(osRelease, QStringLiteral("VERSION_ID"))
                : version;
        }
        if (name.compare(QLatin1String("currentBuild"), Qt::CaseInsensitive) == 0)
            return QSysInfo::kernelVersion();
    }
    if (group.compare(
            QLatin1String("HARDWARE/DESCRIPTION/System/CentralProcessor/0"), Qt::CaseInsensitive)
            == 0
        && name.compare(QLatin1String("ProcessorNameString"), Qt::CaseInsensitive) == 0) {
        return hostProcessorName();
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
    static const QSettings::Format format = QSettings::registerFormat(
        QStringLiteral("reg"), readHive, writeHive, Qt::CaseInsensitive);
    return format;
}

std::unique_ptr<QSettings> openRegistryKey(const QString &windowsPath)
{
    QStringList parts = windowsPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    const QString hive
        = parts.isEmpty() ? QStringLiteral("HKEY_CURRENT_USER") : parts.takeFirst().toUpper();
    const QString dir = settings::registryDir();
    QDir().mkpath(dir);
    QString path = dir + QLatin1Char('/') + hive + QStringLiteral(".reg");
    // QSettings opens the file itself, and a named pipe there would hold the start for ever: a
    // store that is there but is no regular file is left alone, and the key reads as empty and
    // takes no writes (a path below a file, which nothing can open or make).
    if (QFileInfo(path).exists() || QFileInfo(path).isSymLink()) {
        const QString problem = platform::regularFileProblem(path);
        if (!problem.isEmpty()) {
            LOG(WARNING) << "the registry store " << path.toStdString()
                         << " is not read: " << problem.toStdString();
            path = QStringLiteral("/dev/null/") + hive + QStringLiteral(".reg");
        }
    }
    auto key = std::make_unique<QSettings>(path, registryFormat());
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
    return hostValue(key, name);
}

bool registryContains(const QSettings &key, const QString &name)
{
    return !actualName(key.childKeys(), name).isEmpty() || hostValue(key, name).isValid();
}

QStringList registryChildGroups(const QSettings &key)
{
    const QStringList stored = key.childGroups();
    if (!stored.isEmpty() || !isHostHive(hiveOf(key)))
        return stored;
    if (key.group().compare(videoGroup, Qt::CaseInsensitive) == 0) {
        if (storeHasAdapters(key))
            return stored;
        QStringList adapters;
        for (const DisplayAdapter &adapter : displayAdapters())
            adapters.append(adapter.key);
        return adapters;
    }
    const QString below = belowVideo(key.group());
    DisplayAdapter adapter;
    if (!below.isNull() && !below.contains(QLatin1Char('/')) && hostAdapter(key, below, adapter))
        return { QString(instanceGroup), QStringLiteral("Video") };
    return stored;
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
