/*
 * Turns a row of host samples taken during one render into figures about what else the machine was
 * doing, and words those figures for the user, the log and stored JSON. Samples go into add() in
 * time order: it sums tick and clock differences into running totals, and result() divides those
 * totals into averages without changing them, so it can be called at any point. causes() then
 * holds the figures against fixed limits, and the JSON, the warning and the log section take their
 * verdict from it, so they agree. A figure that could not be measured stays empty throughout and
 * is written as null or "unknown", not as 0.
 */
#include "run/runconditions.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonValue>

namespace {

// The texts belong to the benchmark window's translation context, as every run stage's do.
class Texts
{
    Q_DECLARE_TR_FUNCTIONS(RenderTest)
};

// Intervals shorter than this are too coarse for a peak: a clock tick of 10 ms in a tenth of a
// second would read as a tenth of a processor.
constexpr qint64 shortestPeakIntervalMs = 500;

// QString::number writes in the C locale, so the decimal separator is a point even inside a
// translated sentence.
QString decimal(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// An unknown figure becomes JSON null, which a reader can tell from a measured 0.
QJsonValue number(const std::optional<double> &value)
{
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

// Each difference only when both ends were read and the counter did not go backwards.
std::optional<quint64> difference(bool known0, quint64 v0, bool known1, quint64 v1)
{
    // The counters are unsigned, so a fall from 100 to 90 would wrap to a huge number if
    // subtracted. An unchanged counter is a valid difference of 0, not an unknown one.
    if (!known0 || !known1 || v1 < v0)
        return std::nullopt;
    return v1 - v0;
}

} // namespace

// Ticks over the tick rate give processor seconds, and those over the elapsed seconds give
// processors in use: 600 ticks at 100 per second within 2000 ms are 6 s / 2 s = 3.0 processors.
// Empty when no interval was counted or a divisor would be zero or below.
std::optional<double> RunConditionsMeter::Span::processors(int ticksPerSecond) const
{
    if (!known || ms <= 0 || ticksPerSecond <= 0)
        return std::nullopt;
    return double(ticks) / ticksPerSecond / (double(ms) / 1000.0);
}

// The first sample only sets the baselines for the counters; each later one closes the interval
// since the sample before it. At least two samples with rising times are therefore needed before
// any processor use is known.
void RunConditionsMeter::add(const platform::HostSample &sample)
{
    ++samples;
    // A sample that holds no processor count leaves the last known one in place.
    if (sample.processors > 0)
        processors = sample.processors;
    // Once set, this stays set for the whole run, even if later samples see the whole machine.
    if (!sample.wholeMachineView)
        namespaceView = true;

    // The clock and the power source count in every sample, the first one too.
    addClock(sample);
    addPower(sample);

    if (!started) {
        started = true;
        first = sample;
        previous = sample;
        if (sample.machineKnown) {
            machineBefore = sample;
            machineSeen = true;
        }
        return;
    }

    // Copied before previous is overwritten, as the interval needs both ends. previous moves on
    // even when the interval is dropped below, so the next one starts at this sample.
    const platform::HostSample before = previous;
    previous = sample;
    const qint64 ms = sample.atMs - before.atMs;
    // The interval methods divide by ms or add it to their totals, so it must be above zero from
    // here on.
    if (ms <= 0)
        return;
    addMachine(sample);
    addOthers(before, sample, ms);
    addSelf(before, sample, ms);
    addThrottle(before, sample);
}

// Takes the mean over the processors of current against maximum clock: 3000 of 4000 and 4000 of
// 4000 give 0.875, which also counts as a slow sample. Each sample weighs the same, however long
// the time since the last one.
void RunConditionsMeter::addClock(const platform::HostSample &sample)
{
    double ratioSum = 0.0;
    int ratios = 0;
    for (const platform::ProcessorClock &clock : sample.clocks) {
        // A zero means that no usable reading exists for this processor; counting it would divide
        // by zero or pull the mean down.
        if (clock.maximumKHz == 0 || clock.currentKHz == 0)
            continue;
        ratioSum += double(clock.currentKHz) / double(clock.maximumKHz);
        ++ratios;
    }
    // A sample without any usable clock is left out of clockSamples too, so it dilutes neither the
    // average nor the slow share.
    if (ratios == 0)
        return;
    const double ratio = ratioSum / ratios;
    clockSum += ratio;
    ++clockSamples;
    if (ratio < runconditions::slowClock)
        ++clockLowSamples;
}

// Both flags are only ever raised, and an unknown source touches neither; result() settles which
// one wins when both were seen.
void RunConditionsMeter::addPower(const platform::HostSample &sample)
{
    if (sample.power == platform::PowerSource::Battery)
        battery = true;
    else if (sample.power == platform::PowerSource::Mains)
        mains = true;
}

// Bridges samples without the machine's count: with counts at 0 ms and 2000 ms but none at 1000
// ms, one span of 2000 ms is added. addOthers() drops both of those intervals instead, so the two
// totals may cover different lengths of time.
void RunConditionsMeter::addMachine(const platform::HostSample &sample)
{
    if (!sample.machineKnown)
        return;
    // From the last sample that held the machine's count, which need not be the one before.
    const auto busySince = difference(
        machineBefore.machineKnown, machineBefore.machineBusyTicks, true, sample.machineBusyTicks);
    // The total serves only as a check: if it went backwards, the busy count of the same span is
    // not used either.
    const auto totalSince = difference(machineBefore.machineKnown, machineBefore.machineTotalTicks,
        true, sample.machineTotalTicks);
    if (machineSeen && busySince && totalSince && sample.atMs > machineBefore.atMs) {
        machine.ticks += *busySince;
        machine.ms += sample.atMs - machineBefore.atMs;
        machine.known = true;
    }
    // The baseline moves even when the span was rejected, so after a counter reset the next span
    // is measured from the new, lower count.
    machineBefore = sample;
    machineSeen = true;
}

void RunConditionsMeter::addOthers(
    const platform::HostSample &before, const platform::HostSample &sample, qint64 ms)
{
    // Everything the processors did that was not the benchmark's or the render's. From inside a
    // PID namespace the machine's count still holds the whole machine, whose other programs slow
    // the render as much as the namespace's own.
    std::optional<quint64> otherTicks;
    const auto busy = difference(
        before.machineKnown, before.machineBusyTicks, sample.machineKnown, sample.machineBusyTicks);
    const auto total = difference(before.machineKnown, before.machineTotalTicks,
        sample.machineKnown, sample.machineTotalTicks);
    const auto ours
        = difference(before.oursKnown, before.oursTicks, sample.oursKnown, sample.oursTicks);
    // The two counts are separate readings and ours may have grown more than the machine's: 50
    // busy ticks against 53 of ours give 0, where the unsigned subtraction would wrap.
    if (busy && total && ours)
        otherTicks = *busy > *ours ? *busy - *ours : 0;
    if (!otherTicks)
        return;
    // Short intervals count in the average as well; only the peak treats them apart.
    others.ticks += *otherTicks;
    others.ms += ms;
    others.known = true;
    const double used = double(*otherTicks) / sample.ticksPerSecond / (double(ms) / 1000.0);
    // Short intervals are kept in a maximum of their own, which result() uses only when no
    // interval reached the minimum length. An interval of exactly 500 ms counts as long enough.
    if (ms >= shortestPeakIntervalMs)
        othersPeak = othersPeak ? qMax(*othersPeak, used) : used;
    else
        othersLongestShort = othersLongestShort ? qMax(*othersLongestShort, used) : used;
}

// Adds time to the span only together with its ticks, so an interval without a usable reading at
// both ends does not lower the average.
void RunConditionsMeter::addSelf(
    const platform::HostSample &before, const platform::HostSample &sample, qint64 ms)
{
    const auto selfTicks
        = difference(before.selfKnown, before.selfTicks, sample.selfKnown, sample.selfTicks);
    if (!selfTicks)
        return;
    self.ticks += *selfTicks;
    self.ms += ms;
    self.known = true;
}

void RunConditionsMeter::addThrottle(
    const platform::HostSample &before, const platform::HostSample &sample)
{
    // A counter that starts again from 0 (a reset) or wraps counts nothing for that interval.
    if (!before.throttleKnown || !sample.throttleKnown)
        return;
    // Two neighbouring readings are enough to make the figure known, so a run without new events
    // reports 0 rather than unknown.
    throttleKnown = true;
    if (sample.throttleCount >= before.throttleCount)
        throttleEvents += sample.throttleCount - before.throttleCount;
}

// Before the first sample only the defaults come back. After a single sample the clock and power
// figures can be known already, while the figures built from counter differences are still empty.
RunConditions RunConditionsMeter::result() const
{
    RunConditions c;
    c.samples = samples;
    if (!started)
        return c;
    // The last sample's tick rate is applied to the ticks summed over the whole run, which relies
    // on the rate staying the same between samples.
    const int ticks = previous.ticksPerSecond;
    c.durationMs = previous.atMs - first.atMs;
    if (processors > 0)
        c.processors = processors;
    c.namespaceView = namespaceView;
    c.otherProcessorsAverage = others.processors(ticks);
    // The peak is given only beside an average. The short-interval maximum stands in when there
    // was no longer interval.
    if (c.otherProcessorsAverage)
        c.otherProcessorsPeak = othersPeak ? othersPeak : othersLongestShort;
    c.machineBusyAverage = machine.processors(ticks);
    // Guards the divisions. Two samples with ratios 0.8 and 1.0 give a clock of 90 % and a slow
    // share of 50 %.
    if (clockSamples > 0) {
        c.clockPercent = clockSum / clockSamples * 100.0;
        c.clockLowPercent = 100.0 * clockLowSamples / clockSamples;
    }
    if (throttleKnown)
        c.throttleEvents = throttleEvents;
    // Battery outranks mains: a single sample on battery marks the whole render, even if the
    // machine was plugged in for the rest.
    c.power = battery ? platform::PowerSource::Battery
        : mains       ? platform::PowerSource::Mains
                      : platform::PowerSource::Unknown;
    const auto selfUsed = self.processors(ticks);
    if (selfUsed)
        c.benchmarkPercent = *selfUsed * 100.0;
    return c;
}

// An unknown figure never yields a cause. The limit for other programs grows with the machine:
// with 16 processors it is 0.05 * 16 = 0.8, so an average of 1.0 is a cause and 0.7 is not. For
// the clock, 1 slow sample in 10 is still within the limit and 2 in 10 are not. warning() reads
// the figures behind each cause without testing them again, so a cause may be added here only when
// its figures are present.
QVector<RunConditions::Cause> RunConditions::causes() const
{
    QVector<Cause> found;
    if (otherProcessorsAverage && processors
        && *otherProcessorsAverage > runconditions::otherProgramsLimit * *processors)
        found << Cause::OtherPrograms;
    if (clockLowPercent && *clockLowPercent > runconditions::slowShareLimit * 100.0)
        found << Cause::LowClock;
    if (throttleEvents && *throttleEvents > 0)
        found << Cause::Throttling;
    if (power == platform::PowerSource::Battery)
        found << Cause::Battery;
    return found;
}

// These are fixed identifiers for the JSON and the log, so they are kept out of translation; the
// wording for users is in warning().
QStringList RunConditions::causeNames() const
{
    QStringList names;
    for (const Cause cause : causes()) {
        switch (cause) {
        case Cause::OtherPrograms:
            names << QStringLiteral("otherPrograms");
            break;
        case Cause::LowClock:
            names << QStringLiteral("lowClock");
            break;
        case Cause::Throttling:
            names << QStringLiteral("throttling");
            break;
        case Cause::Battery:
            names << QStringLiteral("battery");
            break;
        }
    }
    return names;
}

QJsonObject RunConditions::toJson() const
{
    QJsonObject o;
    o.insert(QStringLiteral("durationMs"), double(durationMs));
    o.insert(QStringLiteral("samples"), samples);
    o.insert(QStringLiteral("processors"),
        processors ? QJsonValue(*processors) : QJsonValue(QJsonValue::Null));
    o.insert(QStringLiteral("otherProcessorsAverage"), number(otherProcessorsAverage));
    o.insert(QStringLiteral("otherProcessorsPeak"), number(otherProcessorsPeak));
    o.insert(QStringLiteral("namespaceView"), namespaceView);
    o.insert(QStringLiteral("machineBusyAverage"), number(machineBusyAverage));
    o.insert(QStringLiteral("clockPercent"), number(clockPercent));
    o.insert(QStringLiteral("clockLowPercent"), number(clockLowPercent));
    // QJsonValue has no constructor for quint64, so the count is stored as a double, which is
    // exact up to 2^53.
    o.insert(QStringLiteral("throttleEvents"),
        throttleEvents ? QJsonValue(double(*throttleEvents)) : QJsonValue(QJsonValue::Null));
    // Three states: true on battery, false on mains, null when the source was never known.
    o.insert(QStringLiteral("onBattery"),
        power == platform::PowerSource::Unknown
            ? QJsonValue(QJsonValue::Null)
            : QJsonValue(power == platform::PowerSource::Battery));
    o.insert(QStringLiteral("benchmarkPercent"), number(benchmarkPercent));
    o.insert(QStringLiteral("disturbed"), disturbed());
    o.insert(QStringLiteral("causes"), QJsonArray::fromStringList(causeNames()));
    return o;
}

namespace runconditions {

// Names each group of figures even when it is unknown, so the sentence always has the same four
// parts: other programs, clock with throttling, power source, own use.
QString summary(const RunConditions &c)
{
    QStringList parts;
    // The processor count can be missing while the average is known, hence a separate wording
    // without "of %2". The peak falls back to 0.0 only for conditions not filled by result(),
    // which sets it whenever the average is set.
    if (c.otherProcessorsAverage && c.processors && c.namespaceView)
        parts << Texts::tr("other programs used %1 of %2 processors on average (peak %3), seen "
                           "only as the machine's total from inside a PID namespace")
                     .arg(decimal(*c.otherProcessorsAverage, 1))
                     .arg(*c.processors)
                     .arg(decimal(c.otherProcessorsPeak.value_or(0.0), 1));
    else if (c.otherProcessorsAverage && c.processors)
        parts << Texts::tr("other programs used %1 of %2 processors on average (peak %3)")
                     .arg(decimal(*c.otherProcessorsAverage, 1))
                     .arg(*c.processors)
                     .arg(decimal(c.otherProcessorsPeak.value_or(0.0), 1));
    else if (c.otherProcessorsAverage)
        parts << Texts::tr("other programs used %1 processors on average (peak %2)")
                     .arg(decimal(*c.otherProcessorsAverage, 1))
                     .arg(decimal(c.otherProcessorsPeak.value_or(0.0), 1));
    else
        parts << Texts::tr("other programs' use of the processors unknown");

    const QString clock = c.clockPercent
        ? Texts::tr("processor clock %1 % of its maximum").arg(decimal(*c.clockPercent, 0))
        : Texts::tr("processor clock unknown");
    // The unknown case must come first, as the two after it read the value.
    const QString throttle = !c.throttleEvents ? Texts::tr("throttling unknown")
        : *c.throttleEvents == 0               ? Texts::tr("no throttling")
                                 : Texts::tr("throttled %1 times").arg(*c.throttleEvents);
    parts << clock + Texts::tr(", ") + throttle;

    switch (c.power) {
    case platform::PowerSource::Mains:
        parts << Texts::tr("on mains power");
        break;
    case platform::PowerSource::Battery:
        parts << Texts::tr("on battery");
        break;
    case platform::PowerSource::Unknown:
        parts << Texts::tr("power source unknown");
        break;
    }

    parts << (c.benchmarkPercent ? Texts::tr("the benchmark itself used %1 % of a processor")
                                       .arg(decimal(*c.benchmarkPercent, 2))
                                 : Texts::tr("the benchmark's own use of the processors unknown"));
    return Texts::tr("Run conditions: %1.").arg(parts.join(Texts::tr("; ")));
}

// Words the causes in the order causes() lists them. The optionals are read here without a check
// because a cause is listed only when its figures exist.
QString warning(const RunConditions &c)
{
    QStringList named;
    for (const RunConditions::Cause cause : c.causes()) {
        switch (cause) {
        case RunConditions::Cause::OtherPrograms:
            named << (c.namespaceView
                    ? Texts::tr("other programs used %1 of %2 processors, seen only as the "
                                "machine's total")
                    : Texts::tr("other programs used %1 of %2 processors"))
                         .arg(decimal(*c.otherProcessorsAverage, 1))
                         .arg(*c.processors);
            break;
        case RunConditions::Cause::LowClock:
            named << Texts::tr("the processor clock stayed below 90 % of its maximum for %1 % of "
                               "the render")
                         .arg(decimal(*c.clockLowPercent, 0));
            break;
        case RunConditions::Cause::Throttling:
            named << Texts::tr("the processors were throttled %1 times").arg(*c.throttleEvents);
            break;
        case RunConditions::Cause::Battery:
            named << Texts::tr("the machine ran on battery");
            break;
        }
    }
    // The empty text is the sign of an undisturbed run, and consoleLines() leaves the line out on
    // it.
    if (named.isEmpty())
        return QString();
    return Texts::tr("The result may be lower than this machine can reach: %1.")
        .arg(named.join(Texts::tr("; ")));
}

// afterBlankLine says that the report printed before already ended in a blank line; otherwise one
// is added here so that there is one either way.
QByteArray consoleLines(const RunConditions &conditions, bool afterBlankLine)
{
    // A blank line between the report and the conditions, as between the report's own parts.
    QByteArray lines = afterBlankLine ? QByteArray() : QByteArray("\n");
    lines += summary(conditions).toUtf8() + '\n';
    const QString caution = warning(conditions);
    if (!caution.isEmpty())
        lines += caution.toUtf8() + '\n';
    return lines;
}

// Built from plain literals instead of Texts::tr(), so the log reads the same in any user
// language. It gives finer decimals than summary() and lists the verdict last.
QString logSection(const RunConditions &c)
{
    // The unit is added only to a known value, so a missing one reads "unknown" and not "unknown
    // %".
    auto figure = [](const std::optional<double> &value, int decimals, const char *unit) {
        return value ? decimal(*value, decimals) + QLatin1String(unit) : QStringLiteral("unknown");
    };
    QString power = QStringLiteral("unknown");
    if (c.power == platform::PowerSource::Mains)
        power = QStringLiteral("mains");
    else if (c.power == platform::PowerSource::Battery)
        power = QStringLiteral("battery");

    QStringList lines;
    // The line feed at the end of this entry and the one from join() together leave a blank line
    // under the heading.
    lines << QStringLiteral("\n\n------------------------------Run "
                            "Conditions-------------------------------------\n");
    lines << QStringLiteral("render watched: %1 s in %2 samples")
                 .arg(decimal(c.durationMs / 1000.0, 1))
                 .arg(c.samples);
    lines << QStringLiteral("processors: %1")
                 .arg(c.processors ? QString::number(*c.processors) : QStringLiteral("unknown"));
    lines << QStringLiteral("other programs (%1): %2 on average, peak %3")
                 .arg(c.namespaceView
                         ? QStringLiteral("whole machine less the benchmark, seen only as the "
                                          "machine's total from a PID namespace")
                         : QStringLiteral("whole machine less the benchmark"))
                 .arg(figure(c.otherProcessorsAverage, 2, " processors"))
                 .arg(figure(c.otherProcessorsPeak, 2, " processors"));
    lines << QStringLiteral("all processors busy: %1 on average")
                 .arg(figure(c.machineBusyAverage, 2, " processors"));
    // The first figure brings a percent sign into the text before the second arg() runs. That does
    // no harm because a blank and not a digit follows it, so it is not taken for a place marker.
    lines << QStringLiteral("processor clock: %1 of its maximum on average, below 90 % in %2 of "
                            "the samples")
                 .arg(figure(c.clockPercent, 1, " %"))
                 .arg(figure(c.clockLowPercent, 0, " %"));
    lines << QStringLiteral("thermal throttling: %1")
                 .arg(c.throttleEvents ? QString::number(*c.throttleEvents) + " events"
                                       : QStringLiteral("unknown"));
    lines << QStringLiteral("power source: %1").arg(power);
    lines << QStringLiteral("benchmark itself: %1 of one processor")
                 .arg(figure(c.benchmarkPercent, 3, " %"));
    const QStringList causes = c.causeNames();
    lines << QStringLiteral("disturbed: %1")
                 .arg(causes.isEmpty() ? QStringLiteral("no") : causes.join(QStringLiteral(", ")));
    // join() puts line feeds only between the entries, so the section ends without one.
    return lines.join(QLatin1Char('\n'));
}

} // namespace runconditions
