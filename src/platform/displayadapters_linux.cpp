#include "platform/displayadapters.h"

#include "platform/boundedfile.h"
#include "platform/nvml.h"
#include "platform/pciids.h"
#include "platform/settings.h"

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

QString makerFirst(const QString &maker, const QString &model)
{
    if (maker.isEmpty() || model.startsWith(maker, Qt::CaseInsensitive))
        return model;
    return maker + QLatin1Char(' ') + model;
}

QString moduleVersion(const QString &root, const QString &driver)
{
    return printable(
        attribute(root + QStringLiteral("/module/") + driver + QStringLiteral("/version")));
}

// Local memory the kernel tells: amdgpu's total, or the sum of xe's tiles.
quint64 localMemory(const QString &device)
{
    const quint64 amd = byteCount(attribute(device + QStringLiteral("/mem_info_vram_total")));
    if (amd != 0)
        return amd;
    quint64 total = 0;
    const QDir folder(device);
    const QStringList tiles = folder.entryList({ QStringLiteral("tile*") }, QDir::Dirs);
    for (const QString &tile : tiles.mid(0, 16)) {
        const quint64 size = byteCount(
            attribute(folder.filePath(tile) + QStringLiteral("/physical_vram_size_bytes")));
        if (size > std::numeric_limits<quint64>::max() - total)
            return 0;
        total += size;
    }
    return total;
}

// NVIDIA's management library is slow to start and its card's name, memory and driver do not
// change while the program runs: ask it once per card.
bool nvidiaDevice(const QString &address, nvml::Device &device)
{
    static QHash<QString, nvml::Device> known;
    const QString key = settings::nvidiaLibraryPath() + QLatin1Char(' ') + address;
    auto found = known.constFind(key);
    if (found == known.constEnd()) {
        nvml::Device asked;
        if (!nvml::device(address, asked))
            return false;
        found = known.insert(key, asked);
    }
    device = *found;
    return true;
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
    QString device;
    QString productName;
};

QVector<Candidate> candidates(const QString &root)
{
    const QDir drm(root + QStringLiteral("/class/drm"));
    QVector<Candidate> found;
    QSet<QString> seen;
    for (const QString &card : cardNames(drm)) {
        Candidate candidate;
        candidate.device = drm.filePath(card) + QStringLiteral("/device");
        DisplayAdapter &adapter = candidate.adapter;
        const qint64 vendor
            = hexNumber(attribute(candidate.device + QStringLiteral("/vendor")), 0xFFFF);
        const qint64 type
            = hexNumber(attribute(candidate.device + QStringLiteral("/class")), 0xFFFFFF);
        // Display controllers only (VGA, XGA, 3D and others of the class).
        if (vendor <= 0 || vendor == 0xFFFF || type < 0 || (type >> 16) != 0x03)
            continue;
        const QString uevent = attribute(candidate.device + QStringLiteral("/uevent"));
        adapter.pciAddress = addressOf(candidate.device, uevent);
        const QString identity = adapter.pciAddress.isEmpty()
            ? QFileInfo(candidate.device).canonicalFilePath()
            : adapter.pciAddress;
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        adapter.key = keyFor(identity.isEmpty() ? card : identity);
        adapter.vendorId = int(vendor);
        adapter.deviceId = int(qMax<qint64>(
            0, hexNumber(attribute(candidate.device + QStringLiteral("/device")), 0xFFFF)));
        adapter.revisionId = int(qMax<qint64>(
            0, hexNumber(attribute(candidate.device + QStringLiteral("/revision")), 0xFF)));
        adapter.primary
            = attribute(candidate.device + QStringLiteral("/boot_vga")) == QLatin1String("1");
        adapter.driver = driverOf(candidate.device, uevent);
        candidate.productName
            = printable(attribute(candidate.device + QStringLiteral("/product_name")));
        found.append(candidate);
    }
    return found;
}

// Every card, described.
QVector<Candidate> describedCards()
{
    const QString root = settings::sysfsRoot();
    QVector<Candidate> found = candidates(root);
    QVector<pciids::Ids> ids;
    for (const Candidate &candidate : found)
        ids.append({ candidate.adapter.vendorId, candidate.adapter.deviceId });
    QVector<pciids::Names> names;
    const bool databaseRead = !ids.isEmpty() && pciids::lookUp(ids, names);

    for (int i = 0; i < found.size(); ++i) {
        Candidate &candidate = found[i];
        DisplayAdapter &adapter = candidate.adapter;
        const pciids::Names known = databaseRead ? names.at(i) : pciids::Names();
        const QString by = maker(adapter.vendorId, printable(known.vendor));

        nvml::Device nvidia;
        const bool nvidiaKnows = adapter.driver == QLatin1String("nvidia")
            && !adapter.pciAddress.isEmpty() && nvidiaDevice(adapter.pciAddress, nvidia);
        // The driver's own name for the board first, then the database's; a device the database
        // lacks is still a card of its maker, and without a database its numbers name it.
        QString product = nvidiaKnows ? printable(nvidia.name) : candidate.productName;
        if (product.isEmpty() && databaseRead)
            product = known.device.isEmpty() ? QStringLiteral("Unknown GPU")
                                             : model(printable(known.device));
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
        adapter.memoryBytes = nvidiaKnows ? nvidia.totalBytes : localMemory(candidate.device);
    }
    return found;
}

} // namespace

QVector<DisplayAdapter> displayAdapters()
{
    QVector<DisplayAdapter> adapters;
    for (const Candidate &card : describedCards())
        adapters.append(card.adapter);
    return adapters;
}

bool videoMemoryInUse(const QString &adapterName, quint64 &bytes)
{
    bytes = 0;
    if (adapterName.isEmpty())
        return false;
    for (const Candidate &card : describedCards()) {
        const QString &name = card.adapter.name;
        if (!name.contains(adapterName, Qt::CaseInsensitive)
            && !adapterName.contains(name, Qt::CaseInsensitive))
            continue;
        // Asked afresh each time: this is the one figure that changes while the program runs.
        nvml::Device nvidia;
        if (card.adapter.driver == QLatin1String("nvidia")) {
            if (nvml::device(card.adapter.pciAddress, nvidia) && nvidia.totalBytes != 0) {
                bytes = nvidia.usedBytes;
                return true;
            }
            continue;
        }
        const QString used = attribute(card.device + QStringLiteral("/mem_info_vram_used"));
        static const QRegularExpression digits(QStringLiteral("\\A[0-9]{1,20}\\z"));
        bool ok = false;
        const quint64 value = used.toULongLong(&ok);
        // In use can be 0, unlike a card's size; a count beyond the card's size is no count.
        if (digits.match(used).hasMatch() && ok
            && (card.adapter.memoryBytes == 0 || value <= card.adapter.memoryBytes)) {
            bytes = value;
            return true;
        }
    }
    return false;
}

} // namespace platform
