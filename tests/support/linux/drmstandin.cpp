/*
 * Answers graphics drivers' ioctl queries from prepared bytes, without a real device.
 * DrmStandIn::open looks a node name up in the map and hands out a Node that carries its own copy
 * of the Answer; control then picks a handler by request number and by which driver's data that
 * Answer holds. The region replies stored in an Answer can be built with xeReply and i915Reply.
 * Requests and replies are read and written by byte offset, so the offsets here must follow the
 * kernel's structures.
 */
#include "linux/drmstandin.h"

#include <cerrno>
#include <cstring>

#include <sys/ioctl.h>

namespace {

// Copies the value in, so the offset needs no alignment. The array must already reach at + sizeof
// value; nothing here makes it grow.
template <typename T> void put(QByteArray &bytes, int at, T value)
{
    std::memcpy(bytes.data() + at, &value, sizeof value);
}

template <typename T> T get(const void *base, int at)
{
    T value;
    std::memcpy(&value, static_cast<const char *>(base) + at, sizeof value);
    return value;
}

template <typename T> void set(void *base, int at, T value)
{
    std::memcpy(static_cast<char *>(base) + at, &value, sizeof value);
}

// Both drivers' replies share this shape: a count in the first four bytes, a header of head bytes,
// then 88 bytes per region with the region's size at sizeAt. Two regions after a 16-byte header
// make 192 bytes, with the second record at 104 and its size at 112. Whatever is not written stays
// zero.
QByteArray regionsReply(int head, const QVector<DrmStandIn::Region> &regions, int sizeAt)
{
    QByteArray bytes(head + regions.size() * 88, '\0');
    put<quint32>(bytes, 0, quint32(regions.size()));
    for (int i = 0; i < regions.size(); ++i) {
        const int at = head + i * 88;
        put<quint16>(bytes, at, regions.at(i).memoryClass);
        // The position in the list is the instance number, which keeps two regions of one class
        // apart.
        put<quint16>(bytes, at + 2, quint16(i));
        put<quint64>(bytes, at + sizeAt, regions.at(i).bytes);
    }
    return bytes;
}

// The kernel's numbers: 'd', drivers' requests from 0x40, the argument's size and direction.
const unsigned long xeQuery = _IOC(_IOC_READ | _IOC_WRITE, 'd', 0x40, 40);
// The argument's size is part of the number, so a caller whose structure has another size matches
// none of these and gets ENOTTY.
const unsigned long i915Query = _IOC(_IOC_READ | _IOC_WRITE, 'd', 0x40 + 0x39, 16);
const unsigned long amdgpuInfo = _IOC(_IOC_WRITE, 'd', 0x40 + 0x05, 32);

class Node : public platform::drm::Node
{
public:
    explicit Node(const DrmStandIn::Answer &answer)
        : answer(answer)
    { }

    // Returns 0 or a positive errno value directly. A queryError comes before everything else, and
    // a driver without data in the Answer is treated as absent.
    int control(unsigned long request, void *argument) override
    {
        if (answer.queryError != 0)
            return answer.queryError;
        if (request == xeQuery && !answer.xeRegions.isEmpty())
            return xe(argument);
        if (request == i915Query && !answer.i915Regions.isEmpty())
            return i915(argument);
        if (request == amdgpuInfo && answer.amdgpu)
            return amdgpu(argument);
        return ENOTTY;
    }

private:
    // size 0 asks for the size; then the reply is copied to data, which must hold it.
    int xe(void *query)
    {
        // Only query 1, the memory regions, is answered, and the extension pointer at offset 0
        // must be null.
        if (get<quint32>(query, 8) != 1 || get<quint64>(query, 0) != 0)
            return EINVAL;
        const quint32 size = get<quint32>(query, 12);
        if (size == 0) {
            set<quint32>(query, 12, quint32(answer.xeRegions.size()));
            return 0;
        }
        // The second call must repeat exactly the size the first one reported; a larger buffer is
        // refused too, unlike with i915.
        if (size != quint32(answer.xeRegions.size()))
            return EINVAL;
        std::memcpy(reinterpret_cast<void *>(get<quint64>(query, 16)), answer.xeRegions.constData(),
            size_t(size));
        return 0;
    }

    // Each item's length asks for the size (0) or is the room at data_ptr; errors go into it.
    int i915(void *query)
    {
        const quint32 items = get<quint32>(query, 0);
        char *item = reinterpret_cast<char *>(get<quint64>(query, 8));
        for (quint32 i = 0; i < items; ++i, item += 24) {
            // Items are 24 bytes each and are judged one by one: a wrong query id puts a negative
            // error into that item's length, while the others are still served and the call itself
            // returns 0.
            if (get<quint64>(item, 0) != 4) {
                set<qint32>(item, 8, -EINVAL);
                continue;
            }
            const qint32 length = get<qint32>(item, 8);
            if (length == 0) {
                set<qint32>(item, 8, qint32(answer.i915Regions.size()));
            } else if (length < answer.i915Regions.size()) {
                set<qint32>(item, 8, -EINVAL);
            } else {
                std::memcpy(reinterpret_cast<void *>(get<quint64>(item, 16)),
                    answer.i915Regions.constData(), size_t(answer.i915Regions.size()));
                // A larger buffer is accepted, and the length is set back to the bytes really
                // written.
                set<qint32>(item, 8, qint32(answer.i915Regions.size()));
            }
        }
        return 0;
    }

    // The device's description, of which only ids_flags (at 136) is filled, as far as asked.
    int amdgpu(void *info)
    {
        if (get<quint32>(info, 12) != 0x16)
            return EINVAL;
        QByteArray device(400, '\0');
        put<quint64>(device, 136, answer.amdgpuFlags);
        // The shorter of the two sizes is copied. A caller asking for fewer than 144 bytes does
        // not get the whole of the flags, and one asking for more than 400 finds the rest of its
        // buffer untouched.
        const quint32 size = qMin<quint32>(get<quint32>(info, 8), quint32(device.size()));
        std::memcpy(reinterpret_cast<void *>(get<quint64>(info, 0)), device.constData(), size);
        return 0;
    }

    // A copy, so a Node already open keeps its answers when the map changes.
    DrmStandIn::Answer answer;
};

} // namespace

// One region makes 8 + 88 = 96 bytes; the i915 reply, with its longer header, makes 104.
QByteArray DrmStandIn::xeReply(const QVector<Region> &regions)
{
    return regionsReply(8, regions, 8);
}

QByteArray DrmStandIn::i915Reply(const QVector<Region> &regions)
{
    return regionsReply(16, regions, 8);
}

// The name is recorded before the lookup, so failed attempts appear in asked as well. On failure
// the result is null and error holds the errno value; on success error is 0.
std::unique_ptr<platform::drm::Node> DrmStandIn::open(const QString &name, int &error)
{
    asked.append(name);
    const auto found = nodes.constFind(name);
    if (found == nodes.constEnd()) {
        error = ENOENT;
        return nullptr;
    }
    if (found->openError != 0) {
        error = found->openError;
        return nullptr;
    }
    error = 0;
    return std::make_unique<Node>(*found);
}
