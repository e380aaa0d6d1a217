#pragma once

#include <QString>

// One graphics card as a source reports it.
struct GPUInfo
{
    QString name;
    QString driverVersion;
    int vram = 0; // dedicated video memory, whole GB
    QString driverBrand;
};
