#pragma once

#include "platform/linux/drmnode.h"

#include <QByteArray>
#include <QMap>
#include <QString>

// Render nodes that answer as the kernel's drivers do, from bytes laid out as the kernel's
// documented ABI lays them out, so that the display adapters can be tried on an Intel or AMD
// card that is not in the machine. Each request is checked by its number and its structure's
// size as the kernel numbers them; anything else is refused as the kernel refuses it.
class DrmStandIn : public platform::drm::Nodes
{
public:
    struct Answer
    {
        int openError = 0; // the node cannot be opened
        int queryError = 0; // every request fails with this
        QByteArray xeRegions; // the reply to xe's memory region query; empty: no xe device
        QByteArray i915Regions; // the reply to i915's memory region query
        quint64 amdgpuFlags = 0; // amdgpu's ids_flags (1: part of the processor)
        bool amdgpu = false;
    };

    struct Region
    {
        quint16 memoryClass; // 0 system, 1 device
        quint64 bytes;
    };

    // xe's reply: the count, a pad, then 88 bytes per region.
    static QByteArray xeReply(const QVector<Region> &regions);
    // i915's reply: the count, three reserved words, then 88 bytes per region.
    static QByteArray i915Reply(const QVector<Region> &regions);

    DrmStandIn() { platform::drm::setNodes(this); }
    ~DrmStandIn() override { platform::drm::setNodes(nullptr); }

    QMap<QString, Answer> nodes; // by name: "renderD128"
    QStringList asked; // the nodes opened, in order

    std::unique_ptr<platform::drm::Node> open(const QString &name, int &error) override;
};
