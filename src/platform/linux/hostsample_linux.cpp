#include "platform/hostsample.h"

#include "platform/linux/hostsettings.h"

#include <QDir>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <string>

#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The sampler runs once a second for the whole render, beside the renderer it must not slow
// down: files are read with plain system calls into buffers kept from one sample to the next,
// and every folder that cannot change during a run is listed once.
namespace {

constexpr size_t maxStatBytes = 1 << 20;

// The roots are settings: a named pipe or a device in a file's place would make a sample wait
// for ever on the window's thread. Opened without waiting and kept only when it is a regular
// file (as the kernel's files are, whatever their size); reads do not wait either.
int openRegular(const std::string &path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads a whole small file into text; false when it cannot be opened or read.
bool readFile(const std::string &path, std::string &text, size_t limit = 4096)
{
    const int fd = openRegular(path);
    if (fd < 0)
        return false;
    text.resize(limit);
    size_t used = 0;
    bool ok = true;
    while (used < limit) {
        const ssize_t got = ::read(fd, &text[used], limit - used);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0)
            break;
        used += size_t(got);
    }
    ::close(fd);
    text.resize(used);
    return ok;
}

// Reads what is left of a descriptor's file from its start, through a buffer kept from one read
// to the next: making the text as long as its limit first would clear that many bytes every time.
bool readFrom(int fd, std::string &text, size_t limit, std::vector<char> &scratch)
{
    text.clear();
    while (text.size() < limit) {
        const size_t want = qMin(scratch.size(), limit - text.size());
        const ssize_t got = ::pread(fd, scratch.data(), want, off_t(text.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            text.clear();
            return false;
        }
        if (got == 0)
            break;
        text.append(scratch.data(), size_t(got));
        if (size_t(got) < want)
            break;
    }
    return true;
}

// Files read at every sample stay open and are read again from their start: the proc and sysfs
// files then write their text anew, and the cost of finding the file by its path is paid once.
// A file not read in a sample is closed at its end, so that the processes that ended leave
// nothing open behind. Only the first few files stay open: a machine of many processors or a
// render of many processes is read through descriptors closed at once, so that the program's
// descriptors stay few whatever the machine runs.
class OpenFiles
{
public:
    static constexpr size_t keptOpen = 48;

    ~OpenFiles()
    {
        for (const auto &entry : files)
            ::close(entry.second.fd);
    }

    bool read(const std::string &path, std::string &text, size_t limit = 4096)
    {
        auto it = files.find(path);
        if (it == files.end()) {
            const int fd = openRegular(path);
            if (fd < 0)
                return false;
            if (files.size() >= keptOpen) {
                const bool ok = readFrom(fd, text, limit, scratch);
                ::close(fd);
                return ok;
            }
            it = files.emplace(path, Entry { fd, 0 }).first;
        }
        it->second.sample = sample;
        if (!readFrom(it->second.fd, text, limit, scratch)) {
            // A process that ended: its files answer no more.
            ::close(it->second.fd);
            files.erase(it);
            return false;
        }
        return true;
    }

    void endSample()
    {
        for (auto it = files.begin(); it != files.end();) {
            if (it->second.sample != sample) {
                ::close(it->second.fd);
                it = files.erase(it);
            } else {
                ++it;
            }
        }
        ++sample;
    }

    size_t openCount() const { return files.size(); }

private:
    struct Entry
    {
        int fd;
        quint64 sample;
    };
    std::unordered_map<std::string, Entry> files;
    std::vector<char> scratch = std::vector<char>(16384);
    quint64 sample = 0;
};

bool parseNumber(const char *&p, const char *end, quint64 &value)
{
    while (p < end && *p == ' ')
        ++p;
    if (p >= end || *p < '0' || *p > '9')
        return false;
    quint64 v = 0;
    while (p < end && *p >= '0' && *p <= '9') {
        const quint64 digit = quint64(*p - '0');
        if (v > (~quint64(0) - digit) / 10)
            return false;
        v = v * 10 + digit;
        ++p;
    }
    value = v;
    return true;
}

bool readNumber(const std::string &path, quint64 &value, std::string &buffer)
{
    if (!readFile(path, buffer, 64))
        return false;
    const char *p = buffer.data();
    return parseNumber(p, p + buffer.size(), value);
}

bool readNumber(OpenFiles &open, const std::string &path, quint64 &value, std::string &buffer)
{
    if (!open.read(path, buffer, 64))
        return false;
    const char *p = buffer.data();
    return parseNumber(p, p + buffer.size(), value);
}

// A process's line in <pid>/stat: its parent, and its own and its waited-for children's time.
struct ProcessTimes
{
    qint64 parent = -1;
    quint64 own = 0;
    quint64 children = 0;
};

bool parseProcessStat(const std::string &text, ProcessTimes &times)
{
    // The name is in parentheses and may hold blanks and parentheses itself: the fields start
    // after the last closing one.
    const size_t open = text.find('(');
    const size_t close = text.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open)
        return false;
    const char *p = text.data() + close + 1;
    const char *end = text.data() + text.size();
    // Field 3 is the state letter; 4 the parent; 14 to 17 user, system, children's user and
    // children's system time.
    while (p < end && *p == ' ')
        ++p;
    if (p >= end)
        return false;
    ++p;
    quint64 fields[14] = {};
    for (int field = 4; field <= 17; ++field) {
        // The terminal's process group (field 8) is -1 without a terminal.
        while (p < end && *p == ' ')
            ++p;
        const bool negative = p < end && *p == '-';
        if (negative)
            ++p;
        if (!parseNumber(p, end, fields[field - 4]))
            return false; // a short or broken line is not used
        if (negative)
            fields[field - 4] = 0;
    }
    times.parent = qint64(fields[0]);
    times.own = fields[10] + fields[11];
    times.children = fields[12] + fields[13];
    return true;
}

QStringList entries(const QString &folder, const QStringList &patterns = {})
{
    return QDir(folder).entryList(
        patterns, QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::System, QDir::Name);
}

bool isProcessorFolder(const QString &name)
{
    if (!name.startsWith(QLatin1String("cpu")) || name.size() == 3)
        return false;
    for (int i = 3; i < name.size(); ++i) {
        if (!name.at(i).isDigit())
            return false;
    }
    return true;
}

} // namespace

namespace platform {

struct HostSampler::Sources
{
    qint64 benchmarkPid = 0;
    std::string procRoot;
    bool wholeMachineView = false;
    int ticksPerSecond = 100;

    struct Clock
    {
        std::string currentPath;
        quint64 maximumKHz = 0;
    };
    QVector<Clock> clocks;
    QVector<std::string> coreThrottlePaths;
    QVector<std::string> packageThrottlePaths;

    struct Supply
    {
        std::string onlinePath; // a mains or other external supply
        std::string statusPath; // a battery of the machine
    };
    QVector<Supply> supplies;

    OpenFiles open;
    std::string buffer;
    std::string statBuffer;

    void readMachine(HostSample &s);
    void readProcesses(HostSample &s);
    void readClocks(HostSample &s);
    void readThrottle(HostSample &s);
    void readPower(HostSample &s);
    bool processTimes(qint64 pid, ProcessTimes &times);
};

HostSampler::HostSampler(qint64 benchmarkPid)
    : sources(new Sources)
{
    const QString procRoot = settings::procRoot();
    const QString sysfsRoot = settings::sysfsRoot();
    Sources &s = *sources;
    s.benchmarkPid = benchmarkPid;
    s.procRoot = procRoot.toStdString();
    const long ticks = ::sysconf(_SC_CLK_TCK);
    s.ticksPerSecond = ticks > 0 ? int(ticks) : 100;

    // The kernel's thread starter, process 2 with no parent, is seen only from the machine's
    // own PID namespace.
    ProcessTimes starter;
    s.wholeMachineView = s.processTimes(2, starter) && starter.parent == 0;

    const QString cpuFolder = sysfsRoot + QStringLiteral("/devices/system/cpu/");
    for (const QString &cpu : entries(cpuFolder)) {
        if (!isProcessorFolder(cpu))
            continue;
        const std::string base = (cpuFolder + cpu).toStdString();
        Sources::Clock clock;
        if (readNumber(base + "/cpufreq/cpuinfo_max_freq", clock.maximumKHz, s.buffer)) {
            clock.currentPath = base + "/cpufreq/scaling_cur_freq";
            s.clocks.append(clock);
        }
        quint64 count = 0;
        if (readNumber(base + "/thermal_throttle/core_throttle_count", count, s.buffer))
            s.coreThrottlePaths.append(base + "/thermal_throttle/core_throttle_count");
        if (readNumber(base + "/thermal_throttle/package_throttle_count", count, s.buffer))
            s.packageThrottlePaths.append(base + "/thermal_throttle/package_throttle_count");
    }

    const QString supplyFolder = sysfsRoot + QStringLiteral("/class/power_supply/");
    for (const QString &name : entries(supplyFolder)) {
        const std::string base = (supplyFolder + name).toStdString();
        if (!readFile(base + "/type", s.buffer, 64))
            continue;
        const QByteArray type = QByteArray::fromStdString(s.buffer).trimmed();
        Sources::Supply supply;
        if (type == "Battery") {
            // A wireless mouse's or a UPS's battery says nothing about the machine's power.
            if (readFile(base + "/scope", s.buffer, 64)
                && QByteArray::fromStdString(s.buffer).trimmed() == "Device")
                continue;
            supply.statusPath = base + "/status";
        } else {
            supply.onlinePath = base + "/online";
        }
        s.supplies.append(supply);
    }
}

HostSampler::~HostSampler() = default;

bool HostSampler::Sources::processTimes(qint64 pid, ProcessTimes &times)
{
    return open.read(procRoot + '/' + std::to_string(pid) + "/stat", buffer, 2048)
        && parseProcessStat(buffer, times);
}

void HostSampler::Sources::readMachine(HostSample &s)
{
    if (!open.read(procRoot + "/stat", statBuffer, maxStatBytes))
        return;
    const char *p = statBuffer.data();
    const char *end = p + statBuffer.size();
    int processors = 0;
    bool total = false;
    while (p < end) {
        const char *lineEnd = static_cast<const char *>(std::memchr(p, '\n', size_t(end - p)));
        if (!lineEnd)
            lineEnd = end;
        if (lineEnd - p > 3 && std::memcmp(p, "cpu", 3) == 0) {
            if (p[3] == ' ') {
                // user nice system idle iowait irq softirq steal; guest time is already in user
                // and nice.
                const char *q = p + 3;
                quint64 v[8] = {};
                int n = 0;
                while (n < 8 && parseNumber(q, lineEnd, v[n]))
                    ++n;
                if (n >= 4) {
                    s.machineBusyTicks = v[0] + v[1] + v[2] + v[5] + v[6] + v[7];
                    s.machineTotalTicks = s.machineBusyTicks + v[3] + v[4];
                    total = true;
                }
            } else if (p[3] >= '0' && p[3] <= '9') {
                ++processors;
            }
        }
        p = lineEnd + 1;
    }
    s.machineKnown = total;
    s.processors = processors;
}

void HostSampler::Sources::readProcesses(HostSample &s)
{
    ProcessTimes self;
    if (!processTimes(benchmarkPid, self))
        return;
    s.selfKnown = true;
    s.selfTicks = self.own;
    quint64 ours = self.own + self.children;
    // Walking the whole process table every second would cost more than the render can spare,
    // and a PID namespace may hold thousands of processes: follow the benchmark's children
    // instead. A process starts its children from its main thread here (the launcher, the
    // renderer), so that thread's list is read.
    // Each child takes at most eight characters of the list: room for as many as are followed.
    constexpr int mostProcesses = 4096;
    QVector<qint64> pending;
    auto addChildren = [&](qint64 pid) {
        const std::string id = std::to_string(pid);
        if (!open.read(
                procRoot + '/' + id + "/task/" + id + "/children", buffer, 8 * mostProcesses))
            return;
        const char *p = buffer.data();
        const char *end = p + buffer.size();
        quint64 child = 0;
        while (parseNumber(p, end, child) && pending.size() < mostProcesses)
            pending.append(qint64(child));
    };
    addChildren(benchmarkPid);
    for (int i = 0; i < pending.size(); ++i) {
        ProcessTimes child;
        if (!processTimes(pending.at(i), child))
            continue; // ended in between: its time is with its parent now
        ours += child.own + child.children;
        addChildren(pending.at(i));
    }
    s.oursKnown = true;
    s.oursTicks = ours;
}

void HostSampler::Sources::readClocks(HostSample &s)
{
    s.clocks.reserve(clocks.size());
    for (const Clock &clock : clocks) {
        ProcessorClock reading;
        reading.maximumKHz = clock.maximumKHz;
        if (!readNumber(open, clock.currentPath, reading.currentKHz, buffer))
            reading.currentKHz = 0;
        s.clocks.append(reading);
    }
}

void HostSampler::Sources::readThrottle(HostSample &s)
{
    if (coreThrottlePaths.isEmpty() && packageThrottlePaths.isEmpty())
        return;
    // Every processor of a package repeats the package's count: it counts once.
    quint64 core = 0;
    quint64 package = 0;
    bool any = false;
    for (const std::string &path : coreThrottlePaths) {
        quint64 v = 0;
        if (readNumber(open, path, v, buffer)) {
            core += v;
            any = true;
        }
    }
    for (const std::string &path : packageThrottlePaths) {
        quint64 v = 0;
        if (readNumber(open, path, v, buffer)) {
            package = qMax(package, v);
            any = true;
        }
    }
    s.throttleKnown = any;
    s.throttleCount = core + package;
}

void HostSampler::Sources::readPower(HostSample &s)
{
    bool external = false;
    bool charged = false;
    for (const Supply &supply : supplies) {
        if (!supply.statusPath.empty()) {
            if (!open.read(supply.statusPath, buffer, 64))
                continue;
            const QByteArray status = QByteArray::fromStdString(buffer).trimmed();
            if (status == "Discharging") {
                s.power = PowerSource::Battery;
                return;
            }
            if (status == "Charging" || status == "Full" || status == "Not charging")
                charged = true;
        } else {
            quint64 online = 0;
            if (readNumber(open, supply.onlinePath, online, buffer) && online == 1)
                external = true;
        }
    }
    if (external || charged)
        s.power = PowerSource::Mains;
}

HostSample HostSampler::sample()
{
    HostSample s;
    timespec now {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    s.atMs = qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
    s.ticksPerSecond = sources->ticksPerSecond;
    s.wholeMachineView = sources->wholeMachineView;
    // Inside a PID namespace the proc root's "stat" is still the whole machine's.
    sources->readMachine(s);
    sources->readProcesses(s);
    sources->readClocks(s);
    sources->readThrottle(s);
    sources->readPower(s);
    sources->open.endSample();
    return s;
}

size_t HostSampler::openDescriptors() const
{
    return sources->open.openCount();
}

qint64 currentProcessId()
{
    return qint64(::getpid());
}

} // namespace platform
