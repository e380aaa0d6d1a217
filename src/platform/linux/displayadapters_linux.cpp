#include "platform/displayadapters.h"

#include "platform/boundedfile.h"
#include "platform/linux/amdgpuids.h"
#include "platform/linux/drmnode.h"
#include "platform/linux/hostsettings.h"
#include "platform/linux/nvml.h"
#include "platform/linux/pciids.h"

#include <glog/logging.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <limits>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// More cards than any machine holds; a tree with more is not believed further.
constexpr int maximumCards = 64;
constexpr int maximumNameLength = 128;

// A small sysfs attribute; empty when it cannot be read.
QString attribute(const QString &path)
{
    return QString::fromUtf8(platform::readBoundedFile(path, 4096).bytes).trimmed();
}

// A hexadecimal sysfs number such as "0x1002" or "0x030000", at most `limit`; -1 for anything
// else.
qint64 hexNumber(const QString &text, qint64 limit)
{
    QString digits = text;
    if (digits.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        digits = digits.mid(2);
    bool ok = false;
    const qint64 value = digits.toLongLong(&ok, 16);
    return ok && !digits.isEmpty() && digits.size() <= 8 && value >= 0 && value <= limit ? value
                                                                                         : -1;
}

// A size in bytes as the kernel writes it: decimal digits that fit in 64 bits, not 0.
quint64 byteCount(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,20}\\z"));
    if (!digits.match(text).hasMatch())
        return 0;
    bool ok = false;
    const quint64 value = text.toULongLong(&ok);
    return ok ? value : 0;
}

// A name from the kernel or a database, kept to printable characters and a sensible length.
QString printable(const QString &text)
{
    QString kept;
    for (const QChar c : text)
        kept.append(c.isPrint() ? c : QLatin1Char(' '));
    return kept.simplified().left(maximumNameLength);
}

// card0, card1, ... (not the connectors such as card0-DP-1, nor renderD128).
bool isCardName(const QString &name)
{
    static const QRegularExpression card(QStringLiteral("\\Acard[0-9]{1,6}\\z"));
    return card.match(name).hasMatch();
}

QStringList cardNames(const QDir &drm)
{
    QStringList cards = drm.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    cards.erase(std::remove_if(cards.begin(), cards.end(),
                    [](const QString &name) { return !isCardName(name); }),
        cards.end());
    std::sort(cards.begin(), cards.end(), [](const QString &a, const QString &b) {
        return a.midRef(4).toInt() < b.midRef(4).toInt();
    });
    return cards.mid(0, maximumCards);
}

QString ueventValue(const QString &uevent, const QString &name)
{
    const QString prefix = name + QLatin1Char('=');
    for (const QString &line : uevent.split(QLatin1Char('\n'))) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).trimmed();
    }
    return QString();
}

// A driver's name as a module folder is named; anything else is no driver name.
QString driverName(const QString &text)
{
    static const QRegularExpression name(QStringLiteral("\\A[A-Za-z0-9_-]{1,64}\\z"));
    return name.match(text).hasMatch() ? text : QString();
}

QString driverOf(const QString &device, const QString &uevent)
{
    const QString link = QFileInfo(device + QStringLiteral("/driver")).symLinkTarget();
    const QString linked = driverName(QFileInfo(link).fileName());
    return linked.isEmpty() ? driverName(ueventValue(uevent, QStringLiteral("DRIVER"))) : linked;
}

QString addressOf(const QString &device, const QString &uevent)
{
    static const QRegularExpression address(
        QStringLiteral("\\A[0-9a-fA-F]{4,8}:[0-9a-fA-F]{2}:[0-9a-fA-F]{2}\\.[0-7]\\z"));
    const QString named = ueventValue(uevent, QStringLiteral("PCI_SLOT_NAME"));
    if (address.match(named).hasMatch())
        return named.toLower();
    const QString folder = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    return address.match(folder).hasMatch() ? folder.toLower() : QString();
}

// The makers whose names the record knows by a word of their own; other makers are named as
// the database names them.
QString maker(int vendorId, const QString &databaseVendor)
{
    switch (vendorId) {
    case 0x8086:
        return QStringLiteral("Intel");
    case 0x1002:
        return QStringLiteral("AMD");
    case 0x10DE:
        return QStringLiteral("NVIDIA");
    default:
        break;
    }
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]+)\\]\\s*\\z"));
    const QRegularExpressionMatch shortName = bracketed.match(databaseVendor);
    if (shortName.hasMatch())
        return shortName.captured(1).trimmed();
    QString name = databaseVendor;
    for (const char *suffix :
        { ", Inc.", " Inc.", " Corporation", " Corp.", " Co., Ltd.", " Ltd." }) {
        if (name.endsWith(QLatin1String(suffix))) {
            name.chop(int(qstrlen(suffix)));
            break;
        }
    }
    return name.trimmed();
}

// The database's name for the product: its marketing name in brackets where it has one
// ("CoffeeLake-S GT2 [UHD Graphics 630]" gives "UHD Graphics 630").
QString model(const QString &databaseDevice)
{
    static const QRegularExpression bracketed(QStringLiteral("\\[([^\\]]+)\\][^\\[]*\\z"));
    const QRegularExpressionMatch marketing = bracketed.match(databaseDevice);
    const QString name = marketing.hasMatch() ? marketing.captured(1) : databaseDevice;
    return name.trimmed();
}

// The maker before the model, unless the model already begins with the maker's name or its
// first word: "ASPEED Graphics Family", not "ASPEED Technology ASPEED Graphics Family".
QString makerFirst(const QString &maker, const QString &model)
{
    const QString firstWord = maker.section(QLatin1Char(' '), 0, 0);
    const bool named = model.startsWith(maker, Qt::CaseInsensitive)
        || (!firstWord.isEmpty() && model.startsWith(firstWord, Qt::CaseInsensitive)
            && (model.size() == firstWord.size()
                || model.at(firstWord.size()) == QLatin1Char(' ')));
    if (maker.isEmpty() || named)
        return model;
    return maker + QLatin1Char(' ') + model;
}

QString moduleVersion(const QString &root, const QString &driver)
{
    return printable(
        attribute(root + QStringLiteral("/module/") + driver + QStringLiteral("/version")));
}

std::string text(const QString &value)
{
    return value.toStdString();
}

// amdgpu's own count of the card's memory.
quint64 amdgpuMemory(const QString &device)
{
    return byteCount(attribute(device + QStringLiteral("/mem_info_vram_total")));
}

// The render node of a DRM device: the renderD* beside its card in the device's drm folder.
QString renderNodeOf(const QString &drmParent)
{
    const QStringList nodes = QDir(drmParent + QStringLiteral("/drm"))
                                  .entryList({ QStringLiteral("renderD*") },
                                      QDir::Dirs | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
    return nodes.isEmpty() ? QString() : nodes.first();
}

// libdrm's table of AMD's own product names by device and revision, "67DF,\tEF,\tAMD Radeon RX
// 570 Series" after a version line. Empty when the file is missing, too large to be the table, or
// has no row that reads; the log says which.
QHash<quint32, QString> amdgpuIds()
{
    const QString path = settings::amdgpuIdsPath();
    // The table is some 20 kB; ten times that is no table.
    constexpr qint64 limit = 256 * 1024;
    const BoundedRead table = readBoundedFile(path, limit);
    const bool tooLarge = table.cut;
    const QByteArray bytes = tooLarge ? QByteArray() : table.bytes;
    const QHash<quint32, QString> names = amdgpuids::parse(bytes, maximumNameLength);
    if (tooLarge)
        LOG(INFO) << "AMD product names: " << text(path) << " is larger than " << limit
                  << " bytes, not read; names from the PCI ID database";
    else if (bytes.isEmpty())
        LOG(INFO) << "AMD product names: " << text(path)
                  << " cannot be read; names from the PCI ID database";
    else if (names.isEmpty())
        LOG(INFO) << "AMD product names: " << text(path)
                  << " holds no readable row; names from the PCI ID database";
    return names;
}

// The makers of device tree entries ("brcm,bcm2711-vc5"), by their prefix.
QString treeMaker(const QString &prefix)
{
    static const QHash<QString, QString> makers = {
        { QStringLiteral("brcm"), QStringLiteral("Broadcom") },
        { QStringLiteral("rockchip"), QStringLiteral("Rockchip") },
        { QStringLiteral("arm"), QStringLiteral("Arm") },
        { QStringLiteral("qcom"), QStringLiteral("Qualcomm") },
        { QStringLiteral("amlogic"), QStringLiteral("Amlogic") },
        { QStringLiteral("allwinner"), QStringLiteral("Allwinner") },
        { QStringLiteral("mediatek"), QStringLiteral("MediaTek") },
        { QStringLiteral("nvidia"), QStringLiteral("NVIDIA") },
        { QStringLiteral("samsung"), QStringLiteral("Samsung") },
        { QStringLiteral("fsl"), QStringLiteral("NXP") },
        { QStringLiteral("nxp"), QStringLiteral("NXP") },
        { QStringLiteral("img"), QStringLiteral("Imagination") },
        { QStringLiteral("vivante"), QStringLiteral("Vivante") },
        { QStringLiteral("apple"), QStringLiteral("Apple") },
        { QStringLiteral("ti"), QStringLiteral("TI") },
    };
    return makers.value(prefix.toLower(), prefix);
}

// A board's graphics named from the first entry of its device tree's `compatible` list (entries
// ended by NULs): "brcm,bcm2712-v3d" gives "Broadcom BCM2712 V3D". Empty when there is no such
// list or its first entry is not one; `note` then says why, for the log.
QString treeName(const QString &device, QString &note)
{
    const BoundedRead compatible
        = readBoundedFile(device + QStringLiteral("/of_node/compatible"), 4096);
    const QByteArray list = compatible.cut ? QByteArray() : compatible.bytes;
    if (list.isEmpty())
        return QString();
    const int end = list.indexOf('\0');
    if (end < 0)
        note = QStringLiteral("its compatible list has no NUL");
    const QString first = QString::fromLatin1(end < 0 ? list : list.left(end));
    static const QRegularExpression entry(
        QStringLiteral("\\A([A-Za-z0-9_-]{1,32}),([A-Za-z0-9._+-]{1,64})\\z"));
    const QRegularExpressionMatch match = entry.match(first);
    if (!match.hasMatch()) {
        note = QStringLiteral("its compatible list cannot be read");
        return QString();
    }
    QString model = match.captured(2).toUpper();
    model.replace(QLatin1Char('-'), QLatin1Char(' '));
    return treeMaker(match.captured(1)) + QLatin1Char(' ') + model;
}

// A key name in the form the registry gives adapters, the same for a device every time.
QString keyFor(const QString &address)
{
    static const QUuid space(QStringLiteral("{8d2c4b0e-3f61-4c8a-9d57-6b1e2a90f4c3}"));
    return QUuid::createUuidV5(space, address).toString().toUpper();
}

struct Candidate
{
    DisplayAdapter adapter;
    QString device; // the PCI function, or the platform device
    QString drmParent; // the DRM card's own parent: the device, or its virtio device
    QString productName;
    QString renderNode;
    bool pci = false;
    bool vmbus = false; // Hyper-V's synthetic video, on the virtual machine's own bus
};

QString subsystemOf(const QString &device)
{
    return QFileInfo(QFileInfo(device + QStringLiteral("/subsystem")).symLinkTarget()).fileName();
}

bool isDisplayFunction(const QString &device, qint64 &vendor)
{
    vendor = hexNumber(attribute(device + QStringLiteral("/vendor")), 0xFFFF);
    const qint64 type = hexNumber(attribute(device + QStringLiteral("/class")), 0xFFFFFF);
    // Display controllers only (VGA, XGA, 3D and others of the class).
    return vendor > 0 && vendor != 0xFFFF && type >= 0 && (type >> 16) == 0x03;
}

// A device of the platform bus that no firmware description made and no driver serves: one a
// driver made for itself to hang a DRM device on (vgem, vkms), no hardware.
bool isSoftwareDevice(const QString &device)
{
    for (const char *link : { "/driver", "/of_node", "/firmware_node" }) {
        if (QFileInfo(device + QLatin1String(link)).exists())
            return false;
    }
    return ueventValue(attribute(device + QStringLiteral("/uevent")), QStringLiteral("DRIVER"))
        .isEmpty();
}

// The card's device: a PCI function, a virtio device below one (older kernels hang virtio-gpu's
// card there), a device of the platform bus, or Hyper-V's synthetic video device. False for
// anything else (a USB display adapter, a PCI device of another class, a software device).
bool locate(Candidate &candidate, qint64 &vendor)
{
    const QString subsystem = subsystemOf(candidate.drmParent);
    candidate.device = candidate.drmParent;
    if (subsystem == QLatin1String("virtio")) {
        const QString function
            = QFileInfo(candidate.drmParent).canonicalFilePath() + QStringLiteral("/..");
        candidate.device = QFileInfo(function).canonicalFilePath();
    }
    if (isDisplayFunction(candidate.device, vendor)) {
        candidate.pci = true;
        return true;
    }
    if (subsystem == QLatin1String("vmbus")) {
        candidate.vmbus = true;
        return true;
    }
    // Boards' own graphics have no vendor file; a tree without subsystem links is read as PCI.
    if (subsystem != QLatin1String("platform") || vendor >= 0)
        return false;
    if (isSoftwareDevice(candidate.device)) {
        LOG(INFO) << "Graphics device " << QFileInfo(candidate.device).fileName().toStdString()
                  << ": made by its driver on no bus, no firmware names it; no graphics card";
        return false;
    }
    return true;
}

QVector<Candidate> candidates(const QString &root)
{
    const QDir drm(root + QStringLiteral("/class/drm"));
    QVector<Candidate> found;
    QSet<QString> seen;
    bool bootClaimed = false;
    for (const QString &card : cardNames(drm)) {
        Candidate candidate;
        candidate.drmParent = drm.filePath(card) + QStringLiteral("/device");
        DisplayAdapter &adapter = candidate.adapter;
        qint64 vendor = -1;
        if (!locate(candidate, vendor))
            continue;
        const QString uevent = attribute(candidate.device + QStringLiteral("/uevent"));
        adapter.pciAddress = candidate.pci ? addressOf(candidate.device, uevent) : QString();
        const QString identity = adapter.pciAddress.isEmpty()
            ? QFileInfo(candidate.device).canonicalFilePath()
            : adapter.pciAddress;
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        adapter.key = keyFor(identity.isEmpty() ? card : identity);
        adapter.driver = driverOf(
            candidate.drmParent, attribute(candidate.drmParent + QStringLiteral("/uevent")));
        if (adapter.driver.isEmpty())
            adapter.driver = driverOf(candidate.device, uevent);
        candidate.renderNode = renderNodeOf(candidate.drmParent);
        adapter.renders = !candidate.renderNode.isEmpty();
        if (!candidate.pci) {
            adapter.integrated = !candidate.vmbus;
            found.append(candidate);
            continue;
        }
        adapter.vendorId = int(vendor);
        adapter.deviceId = int(qMax<qint64>(
            0, hexNumber(attribute(candidate.device + QStringLiteral("/device")), 0xFFFF)));
        adapter.revisionId = int(qMax<qint64>(
            0, hexNumber(attribute(candidate.device + QStringLiteral("/revision")), 0xFF)));
        const QString bootVga = attribute(candidate.device + QStringLiteral("/boot_vga"));
        adapter.primary = bootVga == QLatin1String("1");
        if (!bootVga.isEmpty() && bootVga != QLatin1String("0") && !adapter.primary)
            LOG(INFO) << "Graphics card " << text(identity) << ": boot_vga reads \""
                      << text(bootVga.left(16)) << "\", not the boot display";
        // The firmware shows its boot display on one card: a second claim is not believed.
        if (adapter.primary && bootClaimed) {
            LOG(INFO) << "Graphics card " << text(identity)
                      << " also claims to be the boot display; the first card keeps it";
            adapter.primary = false;
        }
        bootClaimed = bootClaimed || adapter.primary;
        // Intel's own card of a processor sits on the root bus; its discrete cards never do.
        adapter.integrated = adapter.vendorId == 0x8086
            && adapter.pciAddress.section(QLatin1Char(':'), 1, 1) == QLatin1String("00");
        candidate.productName
            = printable(attribute(candidate.device + QStringLiteral("/product_name")));
        found.append(candidate);
    }
    return found;
}

// What the render node tells of the card: an Intel card's own memory, whether an AMD card is
// part of the processor. What it cannot tell is logged and left as the sysfs files say.
void askRenderNode(Candidate &candidate)
{
    DisplayAdapter &adapter = candidate.adapter;
    const QString &driver = adapter.driver;
    const QString card = adapter.pciAddress.isEmpty() ? candidate.device : adapter.pciAddress;
    QString reason;
    if (driver == QLatin1String("xe") || driver == QLatin1String("i915")) {
        quint64 bytes = 0;
        bool noDeviceMemory = false;
        if (drm::intelLocalMemory(candidate.renderNode, driver, bytes, noDeviceMemory, reason)) {
            adapter.memoryBytes = bytes;
            adapter.integrated = false;
        } else {
            LOG(INFO) << "Graphics card " << text(card) << ": " << text(reason)
                      << "; its memory size is unknown";
        }
    } else if (driver == QLatin1String("amdgpu")) {
        bool apu = false;
        if (drm::amdgpuIsApu(candidate.renderNode, apu, reason)) {
            adapter.integrated = apu;
            return;
        }
        // AMD's processors hold their graphics on the root bus (before Raven) or behind the
        // processor's internal bridge 00:08.1; its cards of their own never sit there.
        const QString parent
            = QFileInfo(QFileInfo(candidate.device).canonicalFilePath()).dir().dirName();
        adapter.integrated
            = adapter.pciAddress.section(QLatin1Char(':'), 1, 1) == QLatin1String("00")
            || parent.endsWith(QLatin1String(":00:08.1"));
        LOG(INFO) << "Graphics card " << text(card) << ": " << text(reason) << "; counted as "
                  << (adapter.integrated ? "part of the processor by its place on the bus"
                                         : "a card of its own");
    }
}

// A board's own graphics: named from its device tree, else by its driver; the kernel's release
// is its driver's version; its memory is the system's.
void describeBoardGraphics(Candidate &candidate, const QString &root)
{
    DisplayAdapter &adapter = candidate.adapter;
    QString note;
    adapter.name = treeName(candidate.device, note);
    if (adapter.name.isEmpty())
        adapter.name = adapter.driver.isEmpty() ? QStringLiteral("Unknown GPU") : adapter.driver;
    if (!note.isEmpty())
        LOG(INFO) << "Graphics device " << text(QFileInfo(candidate.device).fileName()) << ": "
                  << text(note) << "; named " << text(adapter.name);
    if (!adapter.driver.isEmpty()) {
        adapter.driverVersion = moduleVersion(root, adapter.driver);
        if (adapter.driverVersion.isEmpty())
            adapter.driverVersion = QSysInfo::kernelVersion();
    }
}

// Hyper-V's synthetic video (hyperv_drm on VMBus), the card of a generation 2 virtual machine.
void describeVirtualVideo(Candidate &candidate, const QString &root)
{
    DisplayAdapter &adapter = candidate.adapter;
    adapter.name = QStringLiteral("Microsoft Hyper-V Video");
    if (!adapter.driver.isEmpty()) {
        adapter.driverVersion = moduleVersion(root, adapter.driver);
        if (adapter.driverVersion.isEmpty())
            adapter.driverVersion = QSysInfo::kernelVersion();
    }
}

// A device that neither the PCI ID database nor, for AMD's, libdrm's table names: the record
// keeps "Unknown GPU", and the log gives the numbers, so that the user can install a newer
// database.
void logUnknownDevice(const DisplayAdapter &adapter)
{
    QString line = QStringLiteral("Graphics card %1: device %2:%3")
                       .arg(adapter.pciAddress)
                       .arg(adapter.vendorId, 4, 16, QLatin1Char('0'))
                       .arg(adapter.deviceId, 4, 16, QLatin1Char('0'));
    if (adapter.vendorId == 0x1002)
        line += QStringLiteral(" revision %1").arg(adapter.revisionId, 2, 16, QLatin1Char('0'));
    line += QStringLiteral(" is unknown to the PCI ID database");
    if (!settings::pciIdsPath().isEmpty())
        line += QLatin1Char(' ') + settings::pciIdsPath();
    if (adapter.vendorId == 0x1002)
        line += QStringLiteral(" and to AMD's product names ") + settings::amdgpuIdsPath();
    line += QStringLiteral("; a newer pci.ids (update-pciids) names it");
    LOG(INFO) << text(line);
}

// Every card, described.
QVector<Candidate> describeCards()
{
    const QString root = settings::sysfsRoot();
    QVector<Candidate> found = candidates(root);
    QVector<pciids::Ids> ids;
    for (const Candidate &candidate : found) {
        if (candidate.pci)
            ids.append({ candidate.adapter.vendorId, candidate.adapter.deviceId });
    }
    QVector<pciids::Names> names;
    const bool databaseRead = !ids.isEmpty() && pciids::lookUp(ids, names);
    // Read only for an AMD card its driver does not name.
    std::optional<QHash<quint32, QString>> amdNames;

    int asked = 0;
    for (int i = 0; i < found.size(); ++i) {
        Candidate &candidate = found[i];
        DisplayAdapter &adapter = candidate.adapter;
        const pciids::Names known
            = databaseRead && candidate.pci ? names.at(asked) : pciids::Names();
        asked += candidate.pci ? 1 : 0;
        const QString by = maker(adapter.vendorId, printable(known.vendor));

        nvml::Device nvidia;
        const bool nvidiaKnows = adapter.driver == QLatin1String("nvidia")
            && !adapter.pciAddress.isEmpty() && nvml::device(adapter.pciAddress, nvidia);
        if (candidate.vmbus) {
            describeVirtualVideo(candidate, root);
            continue;
        }
        if (!candidate.pci) {
            describeBoardGraphics(candidate, root);
            continue;
        }
        // The driver's own name for the board first, then AMD's own table by device and
        // revision, then the database's; a device the database lacks is still a card of its
        // maker, and without a database its numbers name it.
        QString product = nvidiaKnows ? printable(nvidia.name) : candidate.productName;
        if (product.isEmpty() && adapter.vendorId == 0x1002) {
            if (!amdNames)
                amdNames = amdgpuIds();
            product = amdNames->value(
                amdgpuids::key(quint32(adapter.deviceId), quint32(adapter.revisionId)));
        }
        if (product.isEmpty() && databaseRead && known.device.isEmpty()) {
            product = QStringLiteral("Unknown GPU");
            logUnknownDevice(adapter);
        }
        if (product.isEmpty() && databaseRead)
            product = model(printable(known.device));
        if (product.isEmpty())
            product = QStringLiteral("[%1:%2]")
                          .arg(adapter.vendorId, 4, 16, QLatin1Char('0'))
                          .arg(adapter.deviceId, 4, 16, QLatin1Char('0'));
        adapter.name = makerFirst(by, product);

        // In-kernel drivers carry the kernel's release; a driver built apart says its own version.
        if (!adapter.driver.isEmpty()) {
            adapter.driverVersion = moduleVersion(root, adapter.driver);
            if (adapter.driverVersion.isEmpty() && nvidiaKnows)
                adapter.driverVersion = printable(nvidia.driverVersion);
            if (adapter.driverVersion.isEmpty())
                adapter.driverVersion = QSysInfo::kernelVersion();
        }
        adapter.memoryBytes = nvidiaKnows ? nvidia.totalBytes : amdgpuMemory(candidate.device);
        askRenderNode(candidate);
    }
    return found;
}

// The description a survey keeps on this thread, and how many surveys are open on it.
thread_local std::optional<QVector<Candidate>> surveyed;
thread_local int surveys = 0;

QVector<Candidate> describedCards()
{
    if (surveys == 0)
        return describeCards();
    if (!surveyed)
        surveyed = describeCards();
    return *surveyed;
}

} // namespace

CardSurvey::CardSurvey()
{
    ++surveys;
}

CardSurvey::~CardSurvey()
{
    if (--surveys == 0)
        surveyed.reset();
}

QVector<DisplayAdapter> displayAdapters()
{
    QVector<DisplayAdapter> adapters;
    for (const Candidate &card : describedCards())
        adapters.append(card.adapter);
    return adapters;
}

namespace {

// The memory in use on one card, from its driver: false when the driver does not say.
bool memoryInUseOn(const Candidate &card, quint64 &bytes)
{
    // Asked afresh each time: this is the one figure that changes while the program runs.
    if (card.adapter.driver == QLatin1String("nvidia")) {
        nvml::Device nvidia;
        if (!nvml::device(card.adapter.pciAddress, nvidia) || nvidia.totalBytes == 0)
            return false;
        bytes = nvidia.usedBytes;
        return true;
    }
    const QString used = attribute(card.device + QStringLiteral("/mem_info_vram_used"));
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,20}\\z"));
    bool ok = false;
    const quint64 value = used.toULongLong(&ok);
    // In use can be 0, unlike a card's size; a count beyond the card's size is no count.
    if (!digits.match(used).hasMatch() || !ok
        || (card.adapter.memoryBytes != 0 && value > card.adapter.memoryBytes))
        return false;
    bytes = value;
    return true;
}

} // namespace

bool videoMemoryInUse(const QString &adapterName, quint64 &bytes)
{
    bytes = 0;
    if (adapterName.isEmpty())
        return false;
    const QVector<Candidate> cards = describedCards();
    // The card of that very name before one whose name merely contains it or is contained in it.
    for (const bool exact : { true, false }) {
        for (const Candidate &card : cards) {
            const QString &name = card.adapter.name;
            const bool matches = exact ? name.compare(adapterName, Qt::CaseInsensitive) == 0
                                       : name.contains(adapterName, Qt::CaseInsensitive)
                    || adapterName.contains(name, Qt::CaseInsensitive);
            if (matches && memoryInUseOn(card, bytes))
                return true;
        }
    }
    // NVIDIA's driver without nvidia-drm lists no DRM card: its library still knows the card.
    nvml::Device nvidia;
    if (nvml::deviceNamed(adapterName, nvidia) && nvidia.totalBytes != 0) {
        bytes = nvidia.usedBytes;
        return true;
    }
    return false;
}

bool videoMemoryInUse(const QString &adapterName, const QString &pciAddress, quint64 &bytes)
{
    bytes = 0;
    if (!pciAddress.isEmpty()) {
        for (const Candidate &card : describedCards()) {
            if (card.adapter.pciAddress.compare(pciAddress, Qt::CaseInsensitive) != 0)
                continue;
            if (memoryInUseOn(card, bytes))
                return true;
            // NVIDIA's library may know the card under another address; under this very name
            // it is still this card.
            nvml::Device nvidia;
            if (card.adapter.driver != QLatin1String("nvidia")
                || !nvml::deviceNamed(adapterName, nvidia) || nvidia.totalBytes == 0)
                return false;
            bytes = nvidia.usedBytes;
            return true;
        }
    }
    return videoMemoryInUse(adapterName, bytes);
}

} // namespace platform
