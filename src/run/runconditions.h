#pragma once

#include "platform/hostsample.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// What the host did beside one render, as figures a result can be judged by. A figure whose
// source was missing stays empty ("unknown") rather than guessed.
struct RunConditions
{
    enum class Cause { OtherPrograms, LowClock, Throttling, Battery };

    qint64 durationMs = 0;
    int samples = 0;
    std::optional<int> processors;
    // Processors' worth of time that other programs used, on average and in the busiest second.
    std::optional<double> otherProcessorsAverage;
    std::optional<double> otherProcessorsPeak;
    // The render ran in a PID namespace (a container): the other programs were seen only as the
    // machine's total less the benchmark's own processes, none of them by name.
    bool namespaceView = false;
    // All processors' busy time, whole machine, whatever ran.
    std::optional<double> machineBusyAverage;
    // The processors' clock against their maximum, on average, and the share of the render's
    // samples in which it was below 90 %.
    std::optional<double> clockPercent;
    std::optional<double> clockLowPercent;
    // Thermal-throttle events the kernel counted during the render.
    std::optional<quint64> throttleEvents;
    platform::PowerSource power = platform::PowerSource::Unknown;
    // The benchmark's own processor time during the render, in % of one processor.
    std::optional<double> benchmarkPercent;

    QVector<Cause> causes() const;
    bool disturbed() const { return !causes().isEmpty(); }
    // Cause names for stored figures: "otherPrograms", "lowClock", "throttling", "battery".
    QStringList causeNames() const;
    // Every figure as a number, unknown ones as null, with "disturbed" and "causes".
    QJsonObject toJson() const;
};

// Builds RunConditions from the samples of one render, the first at the launcher's start and
// the last at its end. Counters that go backwards (a processor taken offline, a counter reset)
// leave that interval out instead of turning into huge or negative figures.
class RunConditionsMeter
{
public:
    void add(const platform::HostSample &sample);
    RunConditions result() const;

private:
    // One method per figure, each over the interval that ends in this sample.
    void addClock(const platform::HostSample &sample);
    void addPower(const platform::HostSample &sample);
    void addMachine(const platform::HostSample &sample);
    void addOthers(
        const platform::HostSample &before, const platform::HostSample &sample, qint64 ms);
    void addSelf(const platform::HostSample &before, const platform::HostSample &sample, qint64 ms);
    void addThrottle(const platform::HostSample &before, const platform::HostSample &sample);

    struct Span
    {
        quint64 ticks = 0;
        qint64 ms = 0;
        bool known = false;
        std::optional<double> processors(int ticksPerSecond) const;
    };

    bool started = false;
    platform::HostSample first;
    platform::HostSample previous;
    int samples = 0;
    Span others;
    std::optional<double> othersPeak;
    std::optional<double> othersLongestShort; // the busiest interval when all were short
    Span machine;
    // The last sample that held the machine's count, which a sample between may not.
    bool machineSeen = false;
    platform::HostSample machineBefore;
    Span self;
    int clockSamples = 0;
    int clockLowSamples = 0;
    double clockSum = 0.0;
    bool throttleKnown = false;
    quint64 throttleEvents = 0;
    bool battery = false;
    bool mains = false;
    int processors = 0;
    bool namespaceView = false;
};

namespace runconditions {

// The threshold share of the processors above which other programs count as a disturbance.
constexpr double otherProgramsLimit = 0.05;
// Clock share under which a sample counts as slow, and the share of slow samples that counts.
constexpr double slowClock = 0.90;
constexpr double slowShareLimit = 0.10;

// "Run conditions: …." in the user's language.
QString summary(const RunConditions &conditions);
// "The result may be lower than this machine can reach: …." naming the causes; empty when the
// run was undisturbed.
QString warning(const RunConditions &conditions);
// The lines printed after the headless console report, which ends either in a blank line or in
// the line that names the result file.
QByteArray consoleLines(const RunConditions &conditions, bool afterBlankLine);
// The log section with every figure, in English.
QString logSection(const RunConditions &conditions);

} // namespace runconditions
