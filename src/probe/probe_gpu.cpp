/*
 * Gathers graphics cards from four sources into one list, then picks the machine's card from it.
 * The registry is read first, then NVAPI, AGS and a dxdiag report. Each reader fills a GPUInfo and
 * has describeFromHost add what the host knows of the card. The first three then offer it to
 * mergeListed, so that a card found earlier is completed rather than added again. The order of the
 * sources matters, because earlier entries keep the values they have and win ties in chooseCard. A
 * source that fails logs it and returns, leaving the list to the others.
 */
#include "probe/displaysystemrelatedinfo.h"

#include "base/textcut.h"
#include "platform/ags.h"
#include "platform/boundedfile.h"
#include "platform/displayadapters.h"
#include "platform/executables.h"
#include "platform/nvapi.h"
#include "platform/registry.h"
#include "probe/dxdiagreport.h"
#include "probe/gpuchoice.h"

#include <glog/logging.h>

#include <QDir>
#include <QFileInfo>

namespace {

const char *const videoKey = "HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Video";
const char *const memorySizeValue = "HardwareInformation.qwMemorySize";

std::string text(const QString &value)
{
    return value.toStdString();
}

void logCard(const GPUInfo &card)
{
    LOG(INFO) << "\nGPUName: " << text(card.name)
              << "\nGPUDriverVersion: " << text(card.driverVersion) << "\nvram: " << card.vram
              << "GB";
}

QString shortText(const platform::nvapi::ShortString &buffer)
{
    // The parameter is a reference to the whole array, so sizeof gives its capacity and not a
    // pointer's size. Text that fills the buffer without a NUL ends there instead of being read
    // past.
    return QString::fromUtf8(buffer, static_cast<int>(qstrnlen(buffer, sizeof buffer)));
}

// Used for the log alone: getGPUInfoFromAgs tests the number itself when it decides which devices
// to list.
const char *vendorName(int vendorId)
{
    switch (vendorId) {
    case 0x1002:
        return "AMD";
    case 0x10DE:
        return "NVIDIA";
    case 0x8086:
        return "INTEL";
    default:
        return "unknown";
    }
}

// A registry value read as text. Display drivers often store their texts as binary data holding
// UTF-16 characters, which Windows' own settings reader turns into text up to the first NUL.
QString registryText(const QSettings &key, const char *name)
{
    const QVariant value = platform::registryValue(key, QLatin1String(name));
    if (value.type() != QVariant::ByteArray)
        return value.toString();
    return textcut::utf16UpToNul(value.toByteArray());
}

// What the host tells of the card beside the sources' four values: whether it is part of the
// processor, whether it is the boot display, whether it renders at all, its PCI address. Of the
// host's cards whose names contain the card's or are contained in it (in any letter case), the
// first whose name is nearest in length: the one of the same name, else "GeForce RTX 4070" is
// the "NVIDIA GeForce RTX 4070", not the "NVIDIA GeForce RTX 4070 Ti SUPER".
void describeFromHost(GPUInfo &card)
{
    // Every name contains the empty one, so without this check a nameless card would match the
    // adapter with the shortest name.
    if (card.name.isEmpty())
        return;
    // `found` points into this vector, which therefore has to stay alive and unchanged until the
    // last field is copied.
    const QVector<platform::DisplayAdapter> adapters = platform::displayAdapters();
    const platform::DisplayAdapter *found = nullptr;
    const auto distance = [&card](const platform::DisplayAdapter &adapter) {
        return qAbs(adapter.name.size() - card.name.size());
    };
    for (const platform::DisplayAdapter &adapter : adapters) {
        const bool sameCard = !adapter.name.isEmpty()
            && (adapter.name.contains(card.name, Qt::CaseInsensitive)
                || card.name.contains(adapter.name, Qt::CaseInsensitive));
        // The strict "<" keeps the first of two equally near names. For "GeForce RTX 4070" (16
        // characters), "NVIDIA GeForce RTX 4070" is 7 away and "NVIDIA GeForce RTX 4070 Ti SUPER"
        // is 16 away, so the former is taken.
        if (sameCard && (!found || distance(adapter) < distance(*found)))
            found = &adapter;
    }
    // With no match both `renders` and `displayOnly` stay false, which means that the host says
    // nothing. After a match exactly one of them is true.
    if (!found)
        return;
    card.integrated = found->integrated;
    card.bootDisplay = found->primary;
    card.renders = found->renders;
    card.displayOnly = !found->renders;
    // An address that the source itself gave is kept; the host's only fills a gap.
    if (card.pciAddress.isEmpty())
        card.pciAddress = found->pciAddress;
}

// The card of one adapter instance, appended unless it is already listed (what it adds to the
// listed card is kept there). An instance that
// tells neither a size nor a name describes no card; one without a size is still a card, of
// 0 GB.
void readRegistryCard(const QSettings &key, QList<GPUInfo> &list)
{
    // Whether the size value exists is asked apart from what it holds: a nameless instance with a
    // stored size of 0 is still listed, as "Unknown GPU" with 0 GB.
    const bool sized = platform::registryContains(key, QLatin1String(memorySizeValue));
    QString name;
    // The first value that is not blank wins, in this order. simplified() trims the text and joins
    // runs of white space, so a value of blanks alone counts as empty and the next is tried.
    for (const char *value :
        { "DriverDesc", "HardwareInformation.ChipType", "HardwareInformation.AdapterString" }) {
        name = registryText(key, value).simplified();
        if (!name.isEmpty())
            break;
    }
    if (name.isEmpty() && !sized)
        return;
    if (name.isEmpty())
        name = QStringLiteral("Unknown GPU");
    GPUInfo card;
    card.name = name;
    card.driverVersion = registryText(key, "DriverVersion");
    card.vram = gpuchoice::gigabytesFromBytes(
        platform::registryValue(key, QLatin1String(memorySizeValue)).toDouble());
    // Has to come before mergeListed, which compares PCI addresses first: two cards of the same
    // model can be told apart only once the host's addresses are filled in.
    describeFromHost(card);
    if (gpuchoice::mergeListed(list, card))
        return;
    logCard(card);
    list.append(card);
}

} // namespace

void displaysystemrelatedinfo::getGPUInfo(GPUInfo &gpu, QString reportFolder)
{
    gpu = GPUInfo();
    // Never used by name, but it lives until the function returns and so spans the work of all
    // four sources.
    const platform::CardSurvey survey;
    QList<GPUInfo> cards;
    getGPUInfoFromRegedit(cards);
    getGPUInfoFromNvapi(cards);
    getGPUInfoFromAgs(cards);
    getGPUInfoFromDxdiag(cards, reportFolder);

    const QString report = gpuchoice::cardReport(cards);
    gpu = gpuchoice::chooseCard(cards);
    // The registry, NVAPI and AGS readers leave the maker empty, so it is often read from the name
    // here. With no name it stays empty rather than becoming "UNKNOWN".
    if (gpu.driverBrand.isEmpty() && !gpu.name.isEmpty()) {
        LOG(INFO) << "Not Found GPU Brand Directly, Get GPU Brand From GPU Name...";
        gpu.driverBrand = gpuchoice::brandFromName(gpu.name);
    }
    LOG(INFO) << text(report) << QByteArray(96, '-').constData();
}

// Walks two levels of subkeys, adapters and their instances, with one settings object whose
// current group moves along. Each beginGroup needs its endGroup before the next sibling, or that
// sibling would be looked up inside the previous one. The skip of "Video" stands before beginGroup
// for that reason.
void displaysystemrelatedinfo::getGPUInfoFromRegedit(QList<GPUInfo> &list)
{
    LOG(INFO) << "getGPUInfoFromRegedit: CHECKING GPU Info about Name, Version and VRAM......\n";
    const auto video = platform::openRegistryKey(QString::fromLatin1(videoKey));
    const QStringList adapters = platform::registryChildGroups(*video);
    for (const QString &adapter : adapters) {
        video->beginGroup(adapter);
        const QStringList instances = platform::registryChildGroups(*video);
        // An adapter key with nothing but its "Video" subkey describes no installed card.
        if (instances.size() > 1) {
            for (const QString &instance : instances) {
                if (instance == QLatin1String("Video"))
                    continue;
                video->beginGroup(instance);
                readRegistryCard(*video, list);
                video->endGroup();
            }
        }
        video->endGroup();
    }
}

// Reads the first GPU that NVAPI lists. The card reaches the list only when its name, memory size
// and driver version have all been read; a failure at any step leaves the list as it was.
void displaysystemrelatedinfo::getGPUInfoFromNvapi(QList<GPUInfo> &list)
{
    namespace nvapi = platform::nvapi;
    LOG(INFO) << "NVAPI start";
    nvapi::Status status = nvapi::initialize();
    if (status != nvapi::ok) {
        reportNvapiError(QStringLiteral("NvAPI_Initialize"), status);
        return;
    }

    nvapi::PhysicalGpuHandle gpus[nvapi::maximumPhysicalGpus] = {};
    quint32 count = 0;
    status = nvapi::enumPhysicalGPUs(gpus, count);
    // A successful call that finds no GPU ends here too, since gpus[0] holds a usable handle only
    // when the count is at least 1.
    if (status != nvapi::ok || count == 0) {
        reportNvapiError(QStringLiteral("NvAPI_EnumPhysicalGPUs"), status);
        return;
    }

    GPUInfo card;
    nvapi::ShortString name = {};
    status = nvapi::getFullName(gpus[0], name);
    if (status != nvapi::ok) {
        reportNvapiError(QStringLiteral("NvAPI_GPU_GetFullName"), status);
        return;
    }
    card.name = shortText(name);
    LOG(INFO) << "GPU name: " << text(card.name);

    nvapi::MemoryInfo memory = {};
    memory.version = nvapi::memoryInfoVersion;
    status = nvapi::getMemoryInfo(gpus[0], memory);
    if (status != nvapi::ok) {
        reportNvapiError(QStringLiteral("NvAPI_GPU_GetMemoryInfo"), status);
        return;
    }
    // The size comes in KB and is rounded up: 12582912 KB gives 12 GB, and one KB more would give
    // 13.
    card.vram = gpuchoice::gigabytesFromKilobytes(memory.dedicatedVideoMemory);
    LOG(INFO) << "GPU memory in kb: " << memory.dedicatedVideoMemory;

    quint32 version = 0;
    nvapi::ShortString branch = {};
    status = nvapi::getDriverAndBranchVersion(version, branch);
    if (status != nvapi::ok) {
        reportNvapiError(QStringLiteral("NvAPI_SYS_GetDriverAndBranchVersion"), status);
        return;
    }
    card.driverVersion = gpuchoice::nvidiaDriverVersionText(version);
    LOG(INFO) << "Driver: " << text(card.driverVersion);

    nvapi::unload();
    describeFromHost(card);
    if (!gpuchoice::mergeListed(list, card))
        list.append(card);
}

void displaysystemrelatedinfo::reportNvapiError(const QString &function, int status)
{
    // Zeroed first, so that the log shows an empty message if no text is written into it.
    platform::nvapi::ShortString message = {};
    platform::nvapi::getErrorMessage(status, message);
    LOG(INFO) << "NVAPI error " << text(function) << ": " << text(shortText(message));
}

void displaysystemrelatedinfo::getGPUInfoFromAgs(QList<GPUInfo> &list)
{
    namespace ags = platform::ags;
    ags::Context *context = nullptr;
    ags::GPUInfo info;
    if (ags::initialize(ags::version601, ags::Configuration(), context, info)
        != ags::Result::success) {
        LOG(INFO) << "Failed to initialize AGS Library\n";
        return;
    }
    LOG(INFO) << "AGS Library initialized: v" << 6 << "." << 0 << "." << 1;
    LOG(INFO) << "Radeon Software Version: " << text(info.radeonSoftwareVersion);
    LOG(INFO) << "Driver Version: " << text(info.driverVersion);

    // The reported count is capped by the number of entries held, so that at(i) stays in range if
    // the two differ.
    const int devices = qMin(info.numDevices, info.devices.size());
    for (int i = 0; i < devices; ++i) {
        const ags::DeviceInfo &device = info.devices.at(i);
        LOG(INFO) << "n---------- Device " << i << (device.isPrimaryDevice ? " [primary], " : ", ")
                  << text(device.adapterString);
        LOG(INFO) << "Vendor id:   " << device.vendorId << " " << vendorName(device.vendorId);
        LOG(INFO) << "Device id:   " << device.deviceId;
        LOG(INFO) << "Revision id: " << device.revisionId;
        LOG(INFO) << "APU : " << (device.isAPU ? "true" : "false");
        GPUInfo card;
        card.name = device.adapterString;
        // AGS gives one driver version for the whole system, so each device gets the same one.
        card.driverVersion = info.driverVersion;
        card.vram = gpuchoice::gigabytesFromBytes(static_cast<double>(device.localMemoryInBytes));
        describeFromHost(card);
        // Either the host or AGS is enough to set these flags. The lines have to follow
        // describeFromHost, which assigns both flags when it finds the card and would overwrite
        // what AGS said.
        card.integrated = card.integrated || device.isAPU;
        card.bootDisplay = card.bootDisplay || device.isPrimaryDevice;
        // Devices of other vendors are logged above but not listed. The vendor test stands first
        // because mergeListed changes the list: the short circuit keeps such a device from
        // altering an entry already there.
        if (device.vendorId == 0x1002 && !gpuchoice::mergeListed(list, card)) {
            LOG(INFO) << "Find AMD GPU: " << text(card.name)
                      << " driver version: " << text(card.driverVersion)
                      << " video ram: " << card.vram << "GB";
            list.append(card);
        }
    }

    if (ags::deInitialize(context) != ags::Result::success)
        LOG(INFO) << "Failed to cleanup AGS Library\n";
}

void displaysystemrelatedinfo::getGPUInfoFromDxdiag(QList<GPUInfo> &list, QString reportFolder)
{
    LOG(INFO) << "getGPUInfoFromRegedit: no qwMemorySize in regedit, searching dxdiag......\n";
    QString path = reportFolder + QStringLiteral("/deviceinfo.txt");
    // Forward slashes suit the Qt file checks and the read below; dxdiag gets the path turned back
    // to native separators.
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    LOG(INFO) << "deviceLog path " << text(path);

    // Only a plain file is read: anything else at the path could block or never end.
    if (!QFileInfo(path).isFile()
        && !platform::windowsProgramAvailable(QStringLiteral("dxdiag.exe"))) {
        LOG(INFO)
            << "deviceLog not exist, dxdiag.exe is not available here, skip get gpu from dxdiag";
        return;
    }
    // A report already in the folder is used as it is, without running the tool. Otherwise dxdiag
    // runs with no time limit, as executeProgram starts its timer only for limits of 0 or more,
    // and -1 waits for the tool to end. What it prints is not used: the file check that follows
    // tells whether it worked.
    if (!QFileInfo(path).isFile()) {
        LOG(INFO) << "deviceLog not exist, generating... ";
        // The tool takes the text report's file after "/t", in its own form of the path.
        executeProgram(
            { QStringLiteral("/whql:off"), QStringLiteral("/t"), QDir::toNativeSeparators(path) },
            platform::executableName(QStringLiteral("dxdiag.exe")), -1);
        LOG(INFO) << "generation done";
    }
    if (!QFileInfo(path).isFile()) {
        LOG(INFO) << "generation failed or it takes too long to generate, skip get gpu from dxdiag";
        return;
    }

    LOG(INFO) << "parsing deviceLog...";
    const platform::BoundedRead read
        = platform::readBoundedFile(path, dxdiagreport::maximumReportSize);
    if (!read.ok)
        LOG(INFO) << "deviceLog not read: " << text(read.why);
    const QByteArray &report = read.bytes;
    // Taken by value because describeFromHost writes into the card. The line logged first
    // therefore shows the card as the report gave it.
    for (GPUInfo card : dxdiagreport::displayCards(report)) {
        logCard(card);
        describeFromHost(card);
        list.append(card);
    }
    LOG(INFO) << "parsing done";
}

bool displaysystemrelatedinfo::isGPUListed(const QList<GPUInfo> &list, const QString &name) const
{
    return gpuchoice::isListed(list, name);
}
