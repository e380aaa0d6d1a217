#include "platform/nvapi.h"

#include "platform/linux/hostsettings.h"
#include "platform/linux/nvml.h"
#include "platform/linux/sharedlibrary.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVector>

#include <cstring>
#include <limits>
#include <memory>

namespace platform::nvapi {

namespace {

// The management library's own types, as its calls take them.
using NvmlReturn = int;
constexpr NvmlReturn nvmlSuccess = 0;
struct NvmlDeviceData;
using NvmlDevice = NvmlDeviceData *;
struct NvmlMemory
{
    unsigned long long total;
    unsigned long long free;
    unsigned long long used;
};

// Buffer sizes the library documents as enough for a name and a version.
constexpr unsigned int nvmlNameSize = 96;
constexpr unsigned int nvmlVersionSize = 80;

// A text from the library, read no further than `limit` bytes.
QString boundedText(const char *text, size_t limit)
{
    if (!text)
        return QString();
    return QString::fromUtf8(text, static_cast<int>(qstrnlen(text, static_cast<uint>(limit))));
}

// Copies a text into a caller's buffer, cut at a whole character when it does not fit.
void copyText(const QString &text, ShortString &buffer)
{
    QString cut = text;
    QByteArray bytes = cut.toUtf8();
    while (bytes.size() >= shortStringSize) {
        cut.chop(1);
        bytes = cut.toUtf8();
    }
    std::memcpy(buffer, bytes.constData(), static_cast<size_t>(bytes.size()));
    buffer[bytes.size()] = '\0';
}

// The management library, loaded and started; shut down and unloaded when destroyed.
class ManagementLibrary
{
public:
    using Init = NvmlReturn (*)();
    using Shutdown = NvmlReturn (*)();
    using DeviceGetCount = NvmlReturn (*)(unsigned int *);
    using DeviceGetHandleByIndex = NvmlReturn (*)(unsigned int, NvmlDevice *);
    using DeviceGetName = NvmlReturn (*)(NvmlDevice, char *, unsigned int);
    using DeviceGetMemoryInfo = NvmlReturn (*)(NvmlDevice, NvmlMemory *);
    using SystemGetDriverVersion = NvmlReturn (*)(char *, unsigned int);
    using ErrorString = const char *(*)(NvmlReturn);
    using DeviceGetHandleByPciBusId = NvmlReturn (*)(const char *, NvmlDevice *);

    enum class Outcome { loaded, absent, incomplete, failed };

    ManagementLibrary(const ManagementLibrary &) = delete;
    ManagementLibrary &operator=(const ManagementLibrary &) = delete;

    ~ManagementLibrary()
    {
        if (started)
            shutdown();
    }

    // The library at `path`, started; nullptr with the outcome and a reason otherwise.
    static std::unique_ptr<ManagementLibrary> open(
        const QString &path, Outcome &outcome, QString &reason)
    {
        reason.clear();
        auto loaded = std::make_unique<SharedLibrary>(path);
        if (!loaded->loaded()) {
            outcome = Outcome::absent;
            return nullptr;
        }
        std::unique_ptr<ManagementLibrary> library(new ManagementLibrary(std::move(loaded)));
        const char *missing = library->resolve();
        if (missing) {
            outcome = Outcome::incomplete;
            reason = QStringLiteral("no entry point %1").arg(QLatin1String(missing));
            return nullptr;
        }
        const NvmlReturn result = library->init();
        if (result != nvmlSuccess) {
            outcome = Outcome::failed;
            reason = library->errorText(result);
            return nullptr;
        }
        library->started = true;
        outcome = Outcome::loaded;
        return library;
    }

    QString errorText(NvmlReturn result) const
    {
        const QString text = boundedText(errorString(result), 256);
        return text.isEmpty() ? QStringLiteral("NVML error %1").arg(result) : text;
    }

    Init init = nullptr;
    Shutdown shutdown = nullptr;
    DeviceGetCount deviceGetCount = nullptr;
    DeviceGetHandleByIndex deviceGetHandleByIndex = nullptr;
    DeviceGetName deviceGetName = nullptr;
    DeviceGetMemoryInfo deviceGetMemoryInfo = nullptr;
    SystemGetDriverVersion systemGetDriverVersion = nullptr;
    ErrorString errorString = nullptr;
    // Not needed for the driver interface's calls, so a library without it still serves them.
    DeviceGetHandleByPciBusId deviceGetHandleByPciBusId = nullptr;

    // The devices handed out by the last enumeration; other handles are refused.
    QVector<NvmlDevice> devices;

private:
    explicit ManagementLibrary(std::unique_ptr<SharedLibrary> library)
        : library(std::move(library))
    { }

    template <typename Function> bool bind(Function &function, const char *name)
    {
        return library->resolve(function, name);
    }

    // The first entry point the library lacks, or nullptr.
    const char *resolve()
    {
        if (!bind(init, "nvmlInit_v2"))
            return "nvmlInit_v2";
        if (!bind(shutdown, "nvmlShutdown"))
            return "nvmlShutdown";
        if (!bind(deviceGetCount, "nvmlDeviceGetCount_v2"))
            return "nvmlDeviceGetCount_v2";
        if (!bind(deviceGetHandleByIndex, "nvmlDeviceGetHandleByIndex_v2"))
            return "nvmlDeviceGetHandleByIndex_v2";
        if (!bind(deviceGetName, "nvmlDeviceGetName"))
            return "nvmlDeviceGetName";
        if (!bind(deviceGetMemoryInfo, "nvmlDeviceGetMemoryInfo"))
            return "nvmlDeviceGetMemoryInfo";
        if (!bind(systemGetDriverVersion, "nvmlSystemGetDriverVersion"))
            return "nvmlSystemGetDriverVersion";
        if (!bind(errorString, "nvmlErrorString"))
            return "nvmlErrorString";
        bind(deviceGetHandleByPciBusId, "nvmlDeviceGetHandleByPciBusId_v2");
        return nullptr;
    }

    std::unique_ptr<SharedLibrary> library;
    bool started = false;
};

struct State
{
    std::unique_ptr<ManagementLibrary> library;
    // Whether the last initialisation found a library at all: without one there is no text
    // for any status.
    bool libraryPresent = false;
    Status lastStatus = ok;
    QString lastText;
};

State &state()
{
    static State current;
    return current;
}

Status fail(Status status, const QString &text)
{
    state().lastStatus = status;
    state().lastText = text;
    return status;
}

Status failCall(NvmlReturn result)
{
    return fail(error, state().library->errorText(result));
}

bool knownDevice(PhysicalGpuHandle gpu, NvmlDevice &device)
{
    device = reinterpret_cast<NvmlDevice>(gpu);
    return state().library->devices.contains(device);
}

bool allDigits(const QByteArray &text)
{
    if (text.isEmpty())
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// "535.104.05" as major * 100 plus the minor's first two digits: 53510.
bool versionNumber(const QByteArray &text, quint32 &number)
{
    const QList<QByteArray> parts = text.trimmed().split('.');
    if (parts.size() < 2 || !allDigits(parts.at(0)) || !allDigits(parts.at(1))
        || parts.at(0).size() > 6)
        return false;
    number = parts.at(0).toUInt() * 100 + parts.at(1).left(2).toUInt();
    return true;
}

QString statusText(Status status)
{
    switch (status) {
    case ok:
        return QStringLiteral("Success");
    case error:
        return QStringLiteral("Error");
    case libraryNotFound:
        return QStringLiteral("NVIDIA driver library not found");
    case noImplementation:
        return QStringLiteral("Not implemented by the driver library");
    case apiNotInitialized:
        return QStringLiteral("Not initialized");
    case invalidArgument:
        return QStringLiteral("Invalid argument");
    case nvidiaDeviceNotFound:
        return QStringLiteral("No NVIDIA device found");
    case endEnumeration:
        return QStringLiteral("No more items to enumerate");
    case invalidHandle:
        return QStringLiteral("Invalid handle");
    case incompatibleStructVersion:
        return QStringLiteral("Incompatible structure version");
    default:
        return QStringLiteral("Unknown status %1").arg(status);
    }
}

} // namespace

Status initialize()
{
    State &current = state();
    current.library.reset();
    ManagementLibrary::Outcome outcome;
    QString reason;
    current.library = ManagementLibrary::open(settings::nvidiaLibraryPath(), outcome, reason);
    current.libraryPresent = outcome != ManagementLibrary::Outcome::absent;
    switch (outcome) {
    case ManagementLibrary::Outcome::loaded:
        current.lastStatus = ok;
        current.lastText.clear();
        return ok;
    case ManagementLibrary::Outcome::absent:
        return fail(libraryNotFound, QString());
    case ManagementLibrary::Outcome::incomplete:
        return fail(noImplementation, reason);
    case ManagementLibrary::Outcome::failed:
        break;
    }
    return fail(error, reason);
}

Status unload()
{
    if (!state().library)
        return apiNotInitialized;
    state().library.reset();
    return ok;
}

Status enumPhysicalGPUs(PhysicalGpuHandle (&handles)[maximumPhysicalGpus], quint32 &count)
{
    count = 0;
    ManagementLibrary *library = state().library.get();
    if (!library)
        return fail(apiNotInitialized, QString());
    library->devices.clear();
    unsigned int found = 0;
    NvmlReturn result = library->deviceGetCount(&found);
    if (result != nvmlSuccess)
        return failCall(result);
    const unsigned int usable = qMin<unsigned int>(found, maximumPhysicalGpus);
    for (unsigned int i = 0; i < usable; ++i) {
        NvmlDevice device = nullptr;
        result = library->deviceGetHandleByIndex(i, &device);
        if (result != nvmlSuccess) {
            library->devices.clear();
            return failCall(result);
        }
        library->devices.append(device);
        handles[i] = reinterpret_cast<PhysicalGpuHandle>(device);
    }
    count = usable;
    return ok;
}

Status getFullName(PhysicalGpuHandle gpu, ShortString &name)
{
    name[0] = '\0';
    if (!state().library)
        return fail(apiNotInitialized, QString());
    NvmlDevice device;
    if (!knownDevice(gpu, device))
        return fail(invalidHandle, QString());
    char buffer[nvmlNameSize] = {};
    const NvmlReturn result = state().library->deviceGetName(device, buffer, sizeof buffer);
    if (result != nvmlSuccess)
        return failCall(result);
    copyText(boundedText(buffer, sizeof buffer), name);
    return ok;
}

Status getMemoryInfo(PhysicalGpuHandle gpu, MemoryInfo &info)
{
    if (!state().library)
        return fail(apiNotInitialized, QString());
    if (info.version != memoryInfoVersion)
        return fail(incompatibleStructVersion, QString());
    NvmlDevice device;
    if (!knownDevice(gpu, device))
        return fail(invalidHandle, QString());
    NvmlMemory memory = {};
    const NvmlReturn result = state().library->deviceGetMemoryInfo(device, &memory);
    if (result != nvmlSuccess)
        return failCall(result);
    const auto kilobytes = [](unsigned long long bytes) {
        return static_cast<quint32>(
            qMin<unsigned long long>(bytes / 1024, std::numeric_limits<quint32>::max()));
    };
    info = MemoryInfo();
    info.version = memoryInfoVersion;
    info.dedicatedVideoMemory = kilobytes(memory.total);
    info.availableDedicatedVideoMemory = kilobytes(memory.total);
    info.currentAvailableDedicatedVideoMemory = kilobytes(memory.free);
    return ok;
}

Status getDriverAndBranchVersion(quint32 &version, ShortString &branch)
{
    version = 0;
    branch[0] = '\0';
    if (!state().library)
        return fail(apiNotInitialized, QString());
    char buffer[nvmlVersionSize] = {};
    const NvmlReturn result = state().library->systemGetDriverVersion(buffer, sizeof buffer);
    if (result != nvmlSuccess)
        return failCall(result);
    const QString text = boundedText(buffer, sizeof buffer);
    if (!versionNumber(text.toUtf8(), version))
        return fail(error, QStringLiteral("Unreadable driver version"));
    return ok;
}

Status getErrorMessage(Status status, ShortString &text)
{
    const State &current = state();
    if (!current.libraryPresent) {
        text[0] = '\0';
        return libraryNotFound;
    }
    const bool lastFailure = status == current.lastStatus && !current.lastText.isEmpty();
    copyText(lastFailure ? current.lastText : statusText(status), text);
    return ok;
}

} // namespace platform::nvapi

namespace platform::nvml {

bool device(const QString &pciAddress, Device &device)
{
    using platform::nvapi::ManagementLibrary;
    device = Device();
    ManagementLibrary::Outcome outcome;
    QString reason;
    const auto library = ManagementLibrary::open(settings::nvidiaLibraryPath(), outcome, reason);
    if (!library || !library->deviceGetHandleByPciBusId)
        return false;
    platform::nvapi::NvmlDevice handle = nullptr;
    if (library->deviceGetHandleByPciBusId(pciAddress.toLatin1().constData(), &handle)
        != platform::nvapi::nvmlSuccess)
        return false;
    char name[platform::nvapi::nvmlNameSize] = {};
    if (library->deviceGetName(handle, name, sizeof name) == platform::nvapi::nvmlSuccess)
        device.name = platform::nvapi::boundedText(name, sizeof name).simplified();
    platform::nvapi::NvmlMemory memory = {};
    if (library->deviceGetMemoryInfo(handle, &memory) == platform::nvapi::nvmlSuccess) {
        device.totalBytes = memory.total;
        device.usedBytes = memory.used;
    }
    char version[platform::nvapi::nvmlVersionSize] = {};
    if (library->systemGetDriverVersion(version, sizeof version) == platform::nvapi::nvmlSuccess)
        device.driverVersion = platform::nvapi::boundedText(version, sizeof version).simplified();
    return true;
}

bool deviceNamed(const QString &name, Device &device)
{
    using platform::nvapi::ManagementLibrary;
    using platform::nvapi::nvmlSuccess;
    device = Device();
    ManagementLibrary::Outcome outcome;
    QString reason;
    const auto library = ManagementLibrary::open(settings::nvidiaLibraryPath(), outcome, reason);
    unsigned int count = 0;
    if (!library || name.isEmpty() || library->deviceGetCount(&count) != nvmlSuccess)
        return false;
    for (unsigned int i = 0; i < qMin(count, 64u); ++i) {
        platform::nvapi::NvmlDevice handle = nullptr;
        char text[platform::nvapi::nvmlNameSize] = {};
        if (library->deviceGetHandleByIndex(i, &handle) != nvmlSuccess
            || library->deviceGetName(handle, text, sizeof text) != nvmlSuccess)
            continue;
        const QString named = platform::nvapi::boundedText(text, sizeof text).simplified();
        if (named.compare(name, Qt::CaseInsensitive) != 0)
            continue;
        platform::nvapi::NvmlMemory memory = {};
        if (library->deviceGetMemoryInfo(handle, &memory) != nvmlSuccess)
            return false;
        device.name = named;
        device.totalBytes = memory.total;
        device.usedBytes = memory.used;
        return true;
    }
    return false;
}

} // namespace platform::nvml
