/*
 * Builds a run record whose machine fields are fixed text and numbers, while the frame rate and
 * the two times come from the caller.
 */
#include "samplerecord.h"

#include "run/resultrecord.h"

namespace testsupport {

RunRecord sampleRecord(double fps, int picTime, int videoTime)
{
    RunRecord values;
    values.averageFPS = fps;
    values.cid = QStringLiteral("c0ffee");
    values.cpuInfo = QStringLiteral("AMD Ryzen 9 7950X 16-Core Processor");
    values.gpuInfo.name = QStringLiteral("NVIDIA GeForce RTX 4090");
    values.gpuInfo.driverVersion = QStringLiteral("551.86");
    values.gpuInfo.vram = 24;
    values.gpuInfo.driverBrand = QStringLiteral("NVIDIA");
    values.installerVersion = QStringLiteral("2.9.1.0204");
    values.totalMemory = QStringLiteral("64");
    values.osInfo = QStringLiteral("Windows 11 Pro 23H2");
    values.screenInfo = QStringLiteral("2560*1440");
    values.renderQuality = QStringLiteral("lumen");
    values.picTime = picTime;
    values.videoTime = videoTime;
    // The total comes from the program's own function, not from a sum written here, so it agrees
    // with what resultrecord makes of the same two times.
    values.totalTime = resultrecord::totalTime(picTime, videoTime);
    return values;
}

} // namespace testsupport
