/*
 * Asks a graphics card's kernel driver, through its render node, how much memory the card has or
 * whether it is an APU. Both public questions pass through openNode, which checks the name and
 * opens it from the chosen Nodes; the Node then lives until the question is answered. The Intel
 * questions send the same structures twice, first to learn the reply's size and then to fill a
 * buffer of that size, and deviceMemory adds up the regions found there. The amdgpu question is
 * sent once, into a buffer of fixed size. A false result comes with a reason for the log.
 */
#include "platform/linux/drmnode.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <limits>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::drm {

namespace {

// The kernel's DRM requests are numbered from 'd', the drivers' own from 0x40 on.
constexpr unsigned int drmBase = 'd';
constexpr unsigned int driverBase = 0x40;

// The structures below are the kernel's user-space ABI, written here field by field from its
// documentation; their sizes are fixed by that ABI.

// xe: the device query and its memory regions.
struct XeDeviceQuery
{
    quint64 extensions;
    quint32 query;
    quint32 size;
    quint64 data;
    quint64 reserved[2];
};
static_assert(sizeof(XeDeviceQuery) == 40, "the kernel's xe device query");
constexpr quint32 xeQueryMemRegions = 1;
constexpr quint16 xeMemClassVram = 1;
constexpr size_t xeRegionsHead = 8; // num_mem_regions, pad
constexpr size_t xeRegionSize = 88; // mem_class, instance, min_page_size, sizes, reserved[6]
// Counted from the region's start: with the 8-byte head, the total of region 1 is read at 8 + 88 +
// 8 = 104.
constexpr size_t xeRegionTotalAt = 8;

// i915: the query and its items; the memory regions' reply.
struct I915Query
{
    quint32 numItems;
    quint32 flags;
    quint64 itemsPointer;
};
static_assert(sizeof(I915Query) == 16, "the kernel's i915 query");
struct I915QueryItem
{
    quint64 queryId;
    qint32 length;
    quint32 flags;
    quint64 dataPointer;
};
static_assert(sizeof(I915QueryItem) == 24, "the kernel's i915 query item");
constexpr quint64 i915QueryMemoryRegions = 4;
constexpr quint16 i915MemoryClassDevice = 1;
constexpr size_t i915RegionsHead = 16; // num_regions, rsvd[3]
constexpr size_t i915RegionSize = 88; // class, instance, rsvd0, sizes, rsvd1[8]
constexpr size_t i915RegionProbedAt = 8;

// amdgpu: the information request and the device's description up to its flags.
struct AmdgpuInfo
{
    quint64 returnPointer;
    quint32 returnSize;
    quint32 query;
    quint32 argument[4];
};
static_assert(sizeof(AmdgpuInfo) == 32, "the kernel's amdgpu info request");
constexpr quint32 amdgpuInfoDevInfo = 0x16;
// Offset of the 64-bit flags in the driver's description; the reply buffer ends right after them,
// at 136 + 8 = 144 bytes.
constexpr size_t amdgpuIdsFlagsAt = 136;
constexpr quint64 amdgpuFusion = 0x1;

// A reply no driver gives: a region list larger than this is not believed.
constexpr quint32 maximumReply = 64 * 1024;
constexpr quint32 maximumRegions = 64;

// Owns the descriptor it is given and closes it when destroyed, so nobody else may close that
// descriptor.
class SystemNode : public Node
{
public:
    explicit SystemNode(int fd)
        : fd(fd)
    { }
    ~SystemNode() override { ::close(fd); }
    int control(unsigned long request, void *argument) override
    {
        int result;
        // A signal can break a request off, and a driver may ask for another try; the same request
        // is then sent again, so callers see neither EINTR nor EAGAIN.
        do {
            result = ::ioctl(fd, request, argument);
        } while (result < 0 && (errno == EINTR || errno == EAGAIN));
        return result < 0 ? errno : 0;
    }

private:
    int fd;
};

class SystemNodes : public Nodes
{
public:
    std::unique_ptr<Node> open(const QString &name, int &error) override
    {
        const QByteArray path = QFile::encodeName(QStringLiteral("/dev/dri/") + name);
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY);
        if (fd < 0) {
            error = errno;
            return nullptr;
        }
        error = 0;
        return std::make_unique<SystemNode>(fd);
    }
};

// Returns a reference so that setNodes can write the pointer through it. The pointer is not owned:
// the object behind it must live as long as questions are asked.
Nodes *&chosenNodes()
{
    static Nodes *nodes = nullptr;
    return nodes;
}

Nodes &nodes()
{
    static SystemNodes system;
    Nodes *chosen = chosenNodes();
    return chosen ? *chosen : system;
}

// A render node's name as the kernel gives it; nothing else is opened below /dev/dri.
bool isRenderNodeName(const QString &name)
{
    // Seven characters of prefix and one to six digits: "renderD128" passes, "renderD" has no
    // digit and fails, and a slash fails the digit check below, so a name cannot lead out of the
    // folder.
    if (!name.startsWith(QLatin1String("renderD")) || name.size() > 13 || name.size() < 8)
        return false;
    for (int i = 7; i < name.size(); ++i) {
        if (!name.at(i).isDigit())
            return false;
    }
    return true;
}

// Returns nullptr with the reason set, or the node with the reason left as it was, which is why
// the callers clear it first.
std::unique_ptr<Node> openNode(const QString &name, QString &reason)
{
    if (!isRenderNodeName(name)) {
        reason = QStringLiteral("no render node");
        return nullptr;
    }
    int error = 0;
    std::unique_ptr<Node> node = nodes().open(name, error);
    if (!node)
        reason = QStringLiteral("%1 cannot be opened: %2")
                     .arg(name, QString::fromLocal8Bit(std::strerror(error)));
    return node;
}

QString failed(const QString &what, int error)
{
    return QStringLiteral("%1 failed: %2").arg(what, QString::fromLocal8Bit(std::strerror(error)));
}

// Copies the value out because an offset in the reply need not be aligned for T. The offset is not
// checked here: the caller must know that the bytes are there.
template <typename T> T valueAt(const QByteArray &bytes, size_t at)
{
    T value;
    std::memcpy(&value, bytes.constData() + at, sizeof value);
    return value;
}

// Sums the device-memory regions of a reply: `head` bytes, then `count` regions of `size` bytes
// with their class first and their size at `sizeAt`.
bool deviceMemory(const QByteArray &reply, quint32 count, size_t head, size_t size, size_t sizeAt,
    quint16 deviceClass, quint64 &bytes, bool &noDeviceMemory, QString &reason)
{
    bytes = 0;
    noDeviceMemory = false;
    // The count is the reply's own claim, so it is held against the bytes received before a region
    // is read: two xe regions need 8 + 2 * 88 = 184. The limit on the count also keeps the product
    // small.
    if (count == 0 || count > maximumRegions || size_t(reply.size()) < head + count * size) {
        reason = QStringLiteral("the memory region list is empty or cut short");
        return false;
    }
    bool found = false;
    for (quint32 i = 0; i < count; ++i) {
        const size_t at = head + i * size;
        if (valueAt<quint16>(reply, at) != deviceClass)
            continue;
        const quint64 region = valueAt<quint64>(reply, at + sizeAt);
        // Tested before adding, because an unsigned sum would wrap round silently to a small and
        // believable size.
        if (region > std::numeric_limits<quint64>::max() - bytes) {
            reason = QStringLiteral("the device memory regions do not add up");
            return false;
        }
        bytes += region;
        found = true;
    }
    // The driver did answer here, so the flag lets the caller tell a card without its own memory
    // from a failed question, though both return false.
    if (!found || bytes == 0) {
        noDeviceMemory = true;
        bytes = 0;
        reason = QStringLiteral("the memory regions list no device memory");
        return false;
    }
    return true;
}

bool xeMemory(Node &node, quint64 &bytes, bool &noDeviceMemory, QString &reason)
{
    // Size and data start at zero, which asks the driver just for the size it needs; the second
    // request sends that size back with a buffer.
    XeDeviceQuery query = {};
    query.query = xeQueryMemRegions;
    int error = node.control(xeDeviceQueryRequest(), &query);
    if (error != 0) {
        reason = failed(QStringLiteral("xe's memory region query"), error);
        return false;
    }
    // The reply must at least hold the head, where the count is, and the upper limit bounds the
    // allocation below.
    if (query.size < xeRegionsHead || query.size > maximumReply) {
        reason = QStringLiteral("xe's memory region query answered a size of %1").arg(query.size);
        return false;
    }
    QByteArray reply(int(query.size), '\0');
    // The driver writes through this address, so the buffer must not be resized or copied into
    // before the second request returns.
    query.data = quint64(reinterpret_cast<quintptr>(reply.data()));
    error = node.control(xeDeviceQueryRequest(), &query);
    if (error != 0) {
        reason = failed(QStringLiteral("xe's memory region query"), error);
        return false;
    }
    reply.truncate(int(qMin<quint32>(query.size, quint32(reply.size()))));
    return deviceMemory(reply, valueAt<quint32>(reply, 0), xeRegionsHead, xeRegionSize,
        xeRegionTotalAt, xeMemClassVram, bytes, noDeviceMemory, reason);
}

bool i915Memory(Node &node, quint64 &bytes, bool &noDeviceMemory, QString &reason)
{
    // The query carries the item's address and the item the buffer's, so both must stay in place
    // until the second request is done.
    I915QueryItem item = {};
    item.queryId = i915QueryMemoryRegions;
    I915Query query = {};
    query.numItems = 1;
    query.itemsPointer = quint64(reinterpret_cast<quintptr>(&item));
    int error = node.control(i915QueryRequest(), &query);
    // The item's length is its own answer: the size needed, or a negative error number.
    if (error == 0 && item.length < 0)
        error = -item.length;
    if (error != 0) {
        reason = failed(QStringLiteral("i915's memory region query"), error);
        return false;
    }
    // A negative length became an error above, so the casts to unsigned keep the value.
    if (quint32(item.length) < i915RegionsHead || quint32(item.length) > maximumReply) {
        reason
            = QStringLiteral("i915's memory region query answered a size of %1").arg(item.length);
        return false;
    }
    QByteArray reply(item.length, '\0');
    item.dataPointer = quint64(reinterpret_cast<quintptr>(reply.data()));
    // The item's length still holds the size from the first request and now tells the driver how
    // much room the buffer has.
    error = node.control(i915QueryRequest(), &query);
    if (error == 0 && item.length < 0)
        error = -item.length;
    if (error != 0) {
        reason = failed(QStringLiteral("i915's memory region query"), error);
        return false;
    }
    reply.truncate(qMin(item.length, reply.size()));
    return deviceMemory(reply, valueAt<quint32>(reply, 0), i915RegionsHead, i915RegionSize,
        i915RegionProbedAt, i915MemoryClassDevice, bytes, noDeviceMemory, reason);
}

} // namespace

void setNodes(Nodes *stand)
{
    chosenNodes() = stand;
}

unsigned long xeDeviceQueryRequest()
{
    // The structure's size is part of the request number, so a change to the structure would also
    // change the number the driver has to recognise.
    return _IOWR(drmBase, driverBase + 0x00, XeDeviceQuery);
}

unsigned long i915QueryRequest()
{
    return _IOWR(drmBase, driverBase + 0x39, I915Query);
}

unsigned long amdgpuInfoRequest()
{
    // The driver just reads this structure; its answer goes to the buffer that returnPointer
    // names.
    return _IOW(drmBase, driverBase + 0x05, AmdgpuInfo);
}

bool intelLocalMemory(const QString &name, const QString &driver, quint64 &bytes,
    bool &noDeviceMemory, QString &reason)
{
    bytes = 0;
    noDeviceMemory = false;
    reason.clear();
    const std::unique_ptr<Node> node = openNode(name, reason);
    if (!node)
        return false;
    // A driver name other than "xe" is asked in i915's way.
    if (driver == QLatin1String("xe"))
        return xeMemory(*node, bytes, noDeviceMemory, reason);
    return i915Memory(*node, bytes, noDeviceMemory, reason);
}

bool amdgpuIsApu(const QString &name, bool &apu, QString &reason)
{
    apu = false;
    reason.clear();
    const std::unique_ptr<Node> node = openNode(name, reason);
    if (!node)
        return false;
    QByteArray reply(int(amdgpuIdsFlagsAt + sizeof(quint64)), '\0');
    AmdgpuInfo info = {};
    info.returnPointer = quint64(reinterpret_cast<quintptr>(reply.data()));
    info.returnSize = quint32(reply.size());
    info.query = amdgpuInfoDevInfo;
    const int error = node->control(amdgpuInfoRequest(), &info);
    if (error != 0) {
        reason = failed(QStringLiteral("amdgpu's device information"), error);
        return false;
    }
    // Other flags do not matter: 0x3 gives an APU, 0x2 does not.
    apu = (valueAt<quint64>(reply, amdgpuIdsFlagsAt) & amdgpuFusion) != 0;
    return true;
}

} // namespace platform::drm
