#pragma once

#include <QString>

// One graphics card as a source reports it.
struct GPUInfo
{
    QString name;
    QString driverVersion;
    int vram = 0; // dedicated video memory, whole GB
    QString driverBrand;

    // What the host tells of the card beside its record, for choosing the machine's card and for
    // knowing it again in another source's list; none of it goes into the record.
    bool integrated = false; // part of the processor: its memory is a share of the system's
    bool bootDisplay = false; // the card the firmware showed its boot screen on
    // The host's DRM device of the card has a render node: it renders.
    bool renders = false;
    // The host's DRM device of the card has none: it drives screens and renders nothing.
    bool displayOnly = false;
    QString pciAddress; // "0000:01:00.0"; empty when the source does not say
};
