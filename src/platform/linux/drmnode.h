#pragma once

#include <QString>

#include <memory>

// The render nodes of the kernel's graphics drivers (/dev/dri/renderD128, ...), which answer
// questions no sysfs file answers: how much memory an Intel card has of its own, and whether an
// AMD card is part of the processor. A render node needs no privilege beyond the user's seat.
namespace platform::drm {

// One open render node.
class Node
{
public:
    virtual ~Node() = default;
    // The driver's answer to a control request (an ioctl) on the argument at `argument`: 0, or
    // the error number.
    virtual int control(unsigned long request, void *argument) = 0;
};

// Opens render nodes by their name ("renderD128").
class Nodes
{
public:
    virtual ~Nodes() = default;
    // nullptr, with the error number, when the node cannot be opened.
    virtual std::unique_ptr<Node> open(const QString &name, int &error) = 0;
};

// The nodes the display adapters ask: the system's, unless a test stands in for the devices
// (nullptr gives the system's again).
void setNodes(Nodes *nodes);

// The requests asked, as the kernel numbers them.
unsigned long xeDeviceQueryRequest();
unsigned long i915QueryRequest();
unsigned long amdgpuInfoRequest();

// An Intel card's own memory, from xe's or i915's memory regions: the sum of its device-memory
// regions. False, with the reason for the log, when the node cannot be asked, answers an error,
// or lists no device memory (an integrated card's memory is the system's).
bool intelLocalMemory(const QString &node, const QString &driver, quint64 &bytes,
    bool &noDeviceMemory, QString &reason);

// Whether an amdgpu card is part of the processor (an APU, whose memory is a carve-out of the
// system's). False, with the reason, when the node cannot tell.
bool amdgpuIsApu(const QString &node, bool &apu, QString &reason);

} // namespace platform::drm
