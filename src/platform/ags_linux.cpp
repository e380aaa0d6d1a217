/*
 * Builds the device list from the card folders under class/drm. initialize takes the cards in
 * number order, has readDevice fill a DeviceInfo from each one's attribute files, and hands the
 * list out only if at least one card has AMD's vendor id; cards of other vendors are then listed
 * too. An attribute that cannot be read becomes an empty text, 0 or false instead of an error. The
 * context holds just the version and belongs to the caller until deInitialize deletes it.
 */
#include "platform/ags.h"

#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <algorithm>

namespace platform::ags {

struct Context
{
    int version = 0;
};

namespace {

constexpr int amdVendorId = 0x1002;
// More cards than any machine holds; a tree with more is not believed further.
constexpr int maximumCards = 64;
constexpr int maximumNameLength = 128;

// A small sysfs attribute, trimmed; empty when it cannot be read.
QString attribute(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    // The limit bounds what one attribute can take up, whatever stands at the path.
    return QString::fromUtf8(file.read(4096)).trimmed();
}

// A PCI id such as "0x1002"; 0 for anything else.
int pciId(const QString &text)
{
    QString digits = text;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    bool ok = false;
    const uint id = digits.toUInt(&ok, 16);
    // "0x1002" gives 4098, while "0x10000" parses but exceeds sixteen bits and gives 0. A vendor
    // of 0 makes readDevice refuse the card; a device or revision of 0 is kept.
    return ok && !digits.isEmpty() && id <= 0xFFFF ? static_cast<int>(id) : 0;
}

// A name as the kernel gives it, kept to printable characters and a sensible length.
QString printable(const QString &text)
{
    QString kept;
    for (const QChar c : text) {
        // A space instead of nothing keeps words apart, and simplified then folds the runs:
        // "A\n\nB" becomes "A B".
        kept.append(c.isPrint() ? c : QLatin1Char(' '));
    }
    return kept.simplified().left(maximumNameLength);
}

// card0, card1, … (not the connectors such as card0-DP-1).
bool isCardName(const QString &name)
{
    const QLatin1String prefix("card");
    const int digits = name.size() - prefix.size();
    // The length is tested before the iterator moves past the prefix, which a shorter name would
    // not have. Six digits at most keep the number within an int for the sorting below.
    return name.startsWith(prefix) && digits >= 1 && digits <= 6
        && std::all_of(name.cbegin() + prefix.size(), name.cend(),
            [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
}

// The cards in card order.
QStringList cardFolders(const QDir &drm)
{
    QStringList cards = drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    cards.erase(std::remove_if(cards.begin(), cards.end(),
                    [](const QString &name) { return !isCardName(name); }),
        cards.end());
    // Compared as numbers, since as text card10 would come before card2.
    std::sort(cards.begin(), cards.end(), [](const QString &a, const QString &b) {
        return a.midRef(4).toInt() < b.midRef(4).toInt();
    });
    // Cut after sorting, so that the lowest card numbers are the ones that stay.
    return cards.mid(0, maximumCards);
}

// Only the vendor id is required; on false the device is not completely filled and must be
// dropped.
bool readDevice(const QString &path, DeviceInfo &device)
{
    device.vendorId = pciId(attribute(path + QStringLiteral("/vendor")));
    if (device.vendorId == 0)
        return false;
    device.deviceId = pciId(attribute(path + QStringLiteral("/device")));
    device.revisionId = pciId(attribute(path + QStringLiteral("/revision")));
    device.isPrimaryDevice = attribute(path + QStringLiteral("/boot_vga")) == QLatin1String("1");
    // The kernel does not say whether a device is built into the processor.
    device.isAPU = false;
    bool ok = false;
    const quint64 vram = attribute(path + QStringLiteral("/mem_info_vram_total")).toULongLong(&ok);
    device.localMemoryInBytes = ok ? vram : 0;
    device.adapterString = printable(attribute(path + QStringLiteral("/product_name")));
    if (device.adapterString.isEmpty()) {
        // Vendor 0x1002 with device 0x73bf gives "[1002:73BF]"; the upper case is applied before
        // the words are joined, so it touches the ids alone.
        const QString ids = QStringLiteral("[%1:%2]")
                                .arg(device.vendorId, 4, 16, QLatin1Char('0'))
                                .arg(device.deviceId, 4, 16, QLatin1Char('0'))
                                .toUpper();
        device.adapterString = device.vendorId == amdVendorId
            ? QStringLiteral("AMD Radeon Graphics ") + ids
            : QStringLiteral("Graphics device ") + ids;
    }
    return true;
}

QString driverVersion(const QString &root)
{
    const QString module = printable(attribute(root + QStringLiteral("/module/amdgpu/version")));
    // Where the module states no version, the kernel's own stands in for it.
    return module.isEmpty() ? QSysInfo::kernelVersion() : module;
}

} // namespace

Result initialize(int agsVersion, const Configuration &, Context *&context, GPUInfo &gpuInfo)
{
    // Both outputs are reset before the first check, so a failed call leaves a null context and no
    // devices.
    context = nullptr;
    gpuInfo = GPUInfo();
    if (agsVersion != version601)
        return Result::invalidArguments;

    const QString root = settings::sysfsRoot();
    const QDir drm(root + QStringLiteral("/class/drm"));
    QVector<DeviceInfo> devices;
    bool amdPresent = false;
    for (const QString &card : cardFolders(drm)) {
        DeviceInfo device;
        // A skipped card leaves no gap, so a position in the list need not be the card's number.
        if (!readDevice(drm.filePath(card) + QStringLiteral("/device"), device))
            continue;
        amdPresent = amdPresent || device.vendorId == amdVendorId;
        devices.append(device);
    }
    // The cards were gathered in a local list, so gpuInfo is still empty here.
    if (!amdPresent)
        return Result::missingLibrary;

    gpuInfo.driverVersion = driverVersion(root);
    gpuInfo.radeonSoftwareVersion = gpuInfo.driverVersion;
    gpuInfo.devices = devices;
    gpuInfo.numDevices = devices.size();
    context = new Context;
    context->version = agsVersion;
    return Result::success;
}

Result deInitialize(Context *context)
{
    if (!context)
        return Result::invalidArguments;
    // The caller's pointer is passed by value and keeps its old address, so it must not be used
    // again.
    delete context;
    return Result::success;
}

} // namespace platform::ags
