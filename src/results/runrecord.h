#pragma once

#include "probe/gpuinfo.h"

#include <QString>

// What one run found out: the machine as the checks before the render described it, and what
// the render measured. The stages fill it in turn; the result record, the console report, the
// results window, the history and the upload all read this one value. Its members keep the
// names and the order they have as the benchmark window's run state.
struct RunRecord
{
    // The machine (the installation check and the preflight checks).
    GPUInfo gpuInfo; // the chosen graphics card
    float usedGPUMemory = 0.0f; // MB
    QString availableMemory; // whole GB
    QString totalMemory; // whole GB
    QString cpuInfo;
    QString screenInfo;
    QString osInfo;
    QString installerVersion; // the renderer's

    // The render (the result gathering).
    QString cid; // the render report's case identifier
    double averageFPS = 0.0;
    int totalTime = 0; // milliseconds: picTime + videoTime
    int picTime = 0; // milliseconds, the 2K image
    int videoTime = 0; // milliseconds, the 1080p video
    QString renderQuality; // "lumen", "VexaGI" or "-"
    // The renderer's resolution scale: 1 for the full images, less for a draft.
    double resolutionScale = 1.0;
};
