// The run conditions of a render, from proc and sysfs trees written by the test: each row is a
// short render of a few samples, with the section's figures and the warning they give.
#include "platform/hostsample.h"
#include "platform/linux/hostsettings.h"
#include "run/runconditions.h"

#include <QtTest>

#include <sys/resource.h>

namespace {

// The benchmark's process in every fixture, its launcher and the launcher's renderer.
constexpr qint64 benchmark = 100;

// One sample of a render: the files as they are at that moment (written over the earlier ones)
// and the files or folders gone since the sample before.
struct Step
{
    // Replaces the sampler's own clock reading, so the intervals are exact however long the test
    // takes.
    qint64 atMs = 0;
    // Whole file texts by path relative to the fixture's root, such as "proc/stat". Inserting a
    // path again replaces its text, which is how a row overrides the defaults of render().
    QMap<QString, QString> files;
    // A file that is merely absent from a later step's map stays on disk with its earlier text;
    // only a path listed here is deleted.
    QStringList gone;
};
using Steps = QVector<Step>;

// /proc/stat with the busy and idle ticks of all processors and one line per processor.
QString machine(quint64 busy, quint64 idle, int processors = 4)
{
    // Busy goes in as user time and idle as the fourth figure; the other columns stay 0, so the
    // busy total is exactly the argument.
    QString text = QStringLiteral("cpu  %1 0 0 %2 0 0 0 0 0 0\n").arg(busy).arg(idle);
    // These lines matter by their number alone: the texts say "of 4 processors" or "of 15
    // processors" after them, while their ticks are all 0.
    for (int i = 0; i < processors; ++i)
        text += QStringLiteral("cpu%1 0 0 0 0 0 0 0 0 0 0\n").arg(i);
    return text + QStringLiteral("intr 4096 0 0 0\nctxt 1234\nbtime 1700000000\n");
}

// <pid>/stat with its own time (user, as system is the same counter here) and its waited-for
// children's.
QString process(qint64 pid, const QString &name, qint64 parent, quint64 own, quint64 children = 0)
{
    // Own time is field 14 (utime) and the children's is field 16 (cutime); fields 15 and 17, the
    // system times, are 0, so each sum equals the argument. The arguments are filled in one after
    // the other, so a name must not hold a percent sign followed by a digit.
    return QStringLiteral("%1 (%2) S %3 %1 %1 0 -1 4194560 0 0 0 0 %4 0 %5 0 20 0 1 0 500 0 0\n")
        .arg(pid)
        .arg(name)
        .arg(parent)
        .arg(own)
        .arg(children);
}

QString statFile(qint64 pid)
{
    return QStringLiteral("proc/%1/stat").arg(pid);
}

QString childrenFile(qint64 pid)
{
    // The kernel lists children per thread; the fixtures give each process its main thread only,
    // whose ID equals the PID.
    return QStringLiteral("proc/%1/task/%1/children").arg(pid);
}

// The kernel's thread starter, seen only from the machine's own PID namespace.
void addWholeMachineView(QMap<QString, QString> &files)
{
    files.insert(statFile(2), process(2, QStringLiteral("kthreadd"), 0, 0));
}

QString clockFile(int cpu, const char *name)
{
    return QStringLiteral("sys/devices/system/cpu/cpu%1/cpufreq/%2").arg(cpu).arg(name);
}

// Both figures are in kHz, as cpufreq gives them: 3900000 of 4000000 is 97.5 %, shown as 98 % in
// the texts. Every processor gets the same clock.
void addClocks(QMap<QString, QString> &files, quint64 current, quint64 maximum, int processors = 4)
{
    for (int cpu = 0; cpu < processors; ++cpu) {
        files.insert(clockFile(cpu, "cpuinfo_max_freq"), QString::number(maximum) + '\n');
        files.insert(clockFile(cpu, "scaling_cur_freq"), QString::number(current) + '\n');
    }
}

// A running count, so only its growth during the render tells of throttling: 7 in every sample
// means none, 7 and later 10 means 3 times.
void addThrottleCount(QMap<QString, QString> &files, quint64 count)
{
    files.insert(QStringLiteral("sys/devices/system/cpu/cpu0/thermal_throttle/core_throttle_count"),
        QString::number(count) + '\n');
}

void addMains(QMap<QString, QString> &files)
{
    files.insert(QStringLiteral("sys/class/power_supply/AC/type"), QStringLiteral("Mains\n"));
    files.insert(QStringLiteral("sys/class/power_supply/AC/online"), QStringLiteral("1\n"));
}

// The scope file is written only when a scope is given. "Device" marks the battery of a
// peripheral, which must not be taken for the machine's own.
void addBattery(QMap<QString, QString> &files, const QString &status, const QString &scope = {})
{
    files.insert(QStringLiteral("sys/class/power_supply/BAT0/type"), QStringLiteral("Battery\n"));
    files.insert(QStringLiteral("sys/class/power_supply/BAT0/status"), status + '\n');
    if (!scope.isEmpty())
        files.insert(QStringLiteral("sys/class/power_supply/BAT0/scope"), scope + '\n');
}

// A render on a whole-machine view: the benchmark (self ticks), its launcher and a renderer
// that uses rendererPerSecond ticks a second, while the machine's busy time grows by
// busyPerSecond. Every second one sample, from 0 to seconds.
Steps render(int seconds, quint64 busyPerSecond, quint64 rendererPerSecond,
    const std::function<void(int, QMap<QString, QString> &)> &extra = {})
{
    // busyPerSecond must not exceed 400, the ticks of 4 processors in a second: the idle share is
    // 400 less that figure in unsigned arithmetic and would wrap.
    Steps steps;
    for (int k = 0; k <= seconds; ++k) {
        Step step;
        step.atMs = 1000 * k;
        addWholeMachineView(step.files);
        step.files.insert(QStringLiteral("proc/stat"),
            machine(1000 + busyPerSecond * k, 5000 + (400 - busyPerSecond) * k));
        // The benchmark's own time: one tick in the second half of the render.
        step.files.insert(statFile(benchmark),
            process(benchmark, QStringLiteral("VexaBenchmark"), 1, 10 + (2 * k > seconds ? 1 : 0)));
        // The tree is linked by these lists: 100 has the child 200, and 200 has the child 300. A
        // process outside them does not count as the render's, whatever its stat file says.
        step.files.insert(childrenFile(benchmark), QStringLiteral("200"));
        step.files.insert(statFile(200), process(200, QStringLiteral("vexa_launcher"), 100, 5));
        step.files.insert(childrenFile(200), QStringLiteral("300 "));
        step.files.insert(statFile(300),
            process(300, QStringLiteral("vexa_immerse"), 200, rendererPerSecond * k));
        step.files.insert(childrenFile(300), QString());
        // From here on come the defaults of a quiet machine: a clock at 97.5 %, a throttle count
        // that stays at 7, and mains power.
        addClocks(step.files, 3900000, 4000000);
        addThrottleCount(step.files, 7);
        addMains(step.files);
        // Runs last, so that a row can replace or remove whatever was filled in above for sample
        // k.
        if (extra)
            extra(k, step.files);
        steps << step;
    }
    return steps;
}

bool writeStep(const QString &root, const Step &step)
{
    // Deletions come first, so a path that is both gone and in the files ends up newly written.
    for (const QString &gone : step.gone) {
        const QString path = root + '/' + gone;
        if (QFileInfo(path).isDir())
            QDir(path).removeRecursively();
        else
            QFile::remove(path);
    }
    for (auto it = step.files.cbegin(); it != step.files.cend(); ++it) {
        const QString path = root + '/' + it.key();
        QDir().mkpath(QFileInfo(path).path());
        // Truncating rewrites the same file instead of replacing it, so a descriptor held open
        // since an earlier sample reads the new text. The file is closed at the end of each turn,
        // which puts the text on disk before the sample is taken.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return false;
        file.write(it.value().toUtf8());
    }
    return true;
}

// Samples the fixture's render as the watch would, at the steps' own moments.
RunConditions measure(const QString &root, const Steps &steps)
{
    // One meter and one sampler serve all steps, since the figures come from the differences
    // between samples. If the fixture can't be set up, a default result is returned instead of
    // figures from a half-written tree.
    RunConditionsMeter meter;
    std::unique_ptr<platform::HostSampler> sampler;
    for (int i = 0; i < steps.size(); ++i) {
        const Step &step = steps.at(i);
        if (!writeStep(root, step))
            return RunConditions();
        // Created only once the first step is on disk, so the sampler finds the fixture's files
        // from the start.
        if (!sampler) {
            // The sampler reads the trees its settings name, here the fixture's.
            qputenv("VEXA_PROC_ROOT", QFile::encodeName(root + QStringLiteral("/proc")));
            qputenv("VEXA_SYSFS_ROOT", QFile::encodeName(root + QStringLiteral("/sys")));
            // Checks that the setting took effect; otherwise the sampler could read the real
            // machine's files.
            if (settings::procRoot() != root + QStringLiteral("/proc"))
                return RunConditions();
            sampler = std::make_unique<platform::HostSampler>(benchmark);
            // The variables are needed only while the sampler is constructed; removing them keeps
            // this root out of later tests.
            qunsetenv("VEXA_PROC_ROOT");
            qunsetenv("VEXA_SYSFS_ROOT");
        }
        platform::HostSample sample = sampler->sample();
        // The real time and tick rate are replaced by the fixture's, so 100 ticks are one
        // processor for one second on any host.
        sample.atMs = step.atMs;
        sample.ticksPerSecond = 100;
        meter.add(sample);
    }
    return meter.result();
}

// The texts for render(2, 210, 200). Busy time grows by 420 ticks, less 400 of the renderer and 1
// of the benchmark: 19 ticks in 2 s are 0.095 processors, shown as 0.1. The benchmark's 1 tick out
// of 200 gives 0.50 %. Rows that differ in one phrase replace it in a copy.
const QString quietSummary = QStringLiteral(
    "Run conditions: other programs used 0.1 of 4 processors on average (peak 0.1); processor "
    "clock 98 % of its maximum, no throttling; on mains power; the benchmark itself used 0.50 % "
    "of a processor.");

} // namespace

// Lets Qt Test keep Steps in a data column and fetch it again. It must stand outside the unnamed
// namespace, because it specialises a Qt template.
Q_DECLARE_METATYPE(Steps)

class tst_runconditions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this once before all other slots.
    void initTestCase();
    // A slot ending in _data fills the table for the slot of the same name, which then runs once
    // for each row. The names must stay paired, and so must the column names and those in QFETCH.
    void conditionsOfARender_data();
    void conditionsOfARender();
    void storedFigures_data();
    void storedFigures();
    void consoleLinesFollowTheReport_data();
    void consoleLinesFollowTheReport();
    void chineseTexts();
    void descriptorsStayFew_data();
    void descriptorsStayFew();
};

void tst_runconditions::initTestCase()
{
    // The expected texts have a decimal point, which the tester's own locale might turn into a
    // comma.
    QLocale::setDefault(QLocale::c());
}

void tst_runconditions::conditionsOfARender_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("warning");

    // Others: 210 busy ticks a second less the renderer's 200 and the benchmark's one.
    QTest::newRow("quiet machine") << render(2, 210, 200) << quietSummary << QString();

    // The seconds give 310 - 200 = 110 and 390 - 200 - 1 = 189 ticks for others, so the peak is
    // 1.9 and the average 299 / 200, shown as 1.5. Idle time stands still here, so the figures
    // have to come from the elapsed time and not from the share of idle ticks.
    QTest::newRow("busy machine")
        << render(2, 360, 200,
               [](int k, QMap<QString, QString> &files) {
                   // In the second second others used 1.9 processors, in the first 1.1.
                   files.insert(QStringLiteral("proc/stat"),
                       machine(1000 + (k > 0 ? 310 : 0) + (k > 1 ? 390 : 0), 5000));
               })
        << QStringLiteral("Run conditions: other programs used 1.5 of 4 processors on average "
                          "(peak 1.9); processor clock 98 % of its maximum, no throttling; on "
                          "mains power; the benchmark itself used 0.50 % of a processor.")
        << QStringLiteral("The result may be lower than this machine can reach: other programs "
                          "used 1.5 of 4 processors.");

    QTest::newRow("throttled")
        << render(2, 210, 200,
               [](int k, QMap<QString, QString> &files) {
                   // The samples are at 90, 60 and 60 %: 70 % on average. Exactly 90 % does not
                   // count as below 90 %, so two of the three samples are low, hence 67 %.
                   addClocks(files, k == 0 ? 3600000 : 2400000, 4000000);
                   // The count reads 7, 7 and 10, so the 3 events fall in the last second.
                   addThrottleCount(files, 7 + 3 * quint64(k > 1));
               })
        << QStringLiteral("Run conditions: other programs used 0.1 of 4 processors on average "
                          "(peak 0.1); processor clock 70 % of its maximum, throttled 3 times; on "
                          "mains power; the benchmark itself used 0.50 % of a processor.")
        << QStringLiteral("The result may be lower than this machine can reach: the processor "
                          "clock stayed below 90 % of its maximum for 67 % of the render; the "
                          "processors were throttled 3 times.");

    QTest::newRow("on battery")
        << render(2, 210, 200,
               [](int k, QMap<QString, QString> &files) {
                   // Only the middle sample is on battery, and the render still counts as run on
                   // battery although it starts and ends on mains.
                   files.insert(QStringLiteral("sys/class/power_supply/AC/online"),
                       k == 1 ? QStringLiteral("0\n") : QStringLiteral("1\n"));
                   addBattery(
                       files, k == 1 ? QStringLiteral("Discharging") : QStringLiteral("Charging"));
               })
        << QString(quietSummary).replace("on mains power", "on battery")
        << QStringLiteral(
               "The result may be lower than this machine can reach: the machine ran on battery.");

    QTest::newRow("a mouse's battery says nothing of the machine") << render(2, 210, 200,
        [](int, QMap<QString, QString> &files) {
            // Without the adapter's files the only supply left is the mouse's, so the answer has
            // to be unknown rather than battery, and there is no warning.
            files.remove(QStringLiteral("sys/class/power_supply/AC/type"));
            files.remove(QStringLiteral("sys/class/power_supply/AC/online"));
            addBattery(files, QStringLiteral("Discharging"), QStringLiteral("Device"));
        }) << QString(quietSummary).replace("on mains power", "power source unknown")
                                                                   << QString();

    // Only proc/version exists, so the proc folder is there but none of the figures can be had.
    // Unknown figures must be named as such and must not count as a disturbance.
    Steps missing;
    for (int k = 0; k <= 2; ++k) {
        Step step;
        step.atMs = 1000 * k;
        step.files.insert(QStringLiteral("proc/version"), QStringLiteral("Linux\n"));
        missing << step;
    }
    QTest::newRow("sources missing")
        << missing
        << QStringLiteral("Run conditions: other programs' use of the processors unknown; "
                          "processor clock unknown, throttling unknown; power source unknown; the "
                          "benchmark's own use of the processors unknown.")
        << QString();

    // Between samples 1 and 2 the busy ticks fall from 1210 to 100, and that interval must not
    // enter the others' use. The intervals before and after it give 10 ticks each, so 0.1. The
    // benchmark's own counter never falls: its 1 tick counts over all 3 s, 0.33 %. The processor
    // count is that of the later samples.
    QTest::newRow("counters going backwards or wrapping")
        << render(3, 210, 200,
               [](int k, QMap<QString, QString> &files) {
                   // A processor taken offline takes its ticks with it; the throttle counter wraps.
                   if (k == 2)
                       files.insert(QStringLiteral("proc/stat"), machine(100, 100, 3));
                   if (k == 3)
                       files.insert(QStringLiteral("proc/stat"), machine(100 + 210, 100 + 190, 3));
                   // The count drops from near the top of 64 bits to 2. Plain unsigned subtraction
                   // would make that 8 events; the text expects no throttling.
                   addThrottleCount(files, k < 2 ? 18446744073709551610ull : 2);
               })
        << QStringLiteral("Run conditions: other programs used 0.1 of 3 processors on average "
                          "(peak 0.1); processor clock 98 % of its maximum, no throttling; on "
                          "mains power; the benchmark itself used 0.33 % of a processor.")
        << QString();

    // Ended 0.4 s after its start: the two samples make one interval, with others' 3 ticks.
    Steps shortRender = render(1, 210, 200);
    // At 100 ticks a second 0.4 s are 40 ticks of one processor: the others' 3 make 0.075, shown
    // as 0.1, and the benchmark's 1 makes 2.50 %.
    shortRender[1].atMs = 400;
    // 204 busy ticks less the renderer's 200 and the benchmark's 1 leave the 3.
    shortRender[1].files.insert(QStringLiteral("proc/stat"), machine(1000 + 204, 5000 + 80));
    QTest::newRow("a render shorter than one sample")
        << shortRender
        << QStringLiteral("Run conditions: other programs used 0.1 of 4 processors on average "
                          "(peak 0.1); processor clock 98 % of its maximum, no throttling; on "
                          "mains power; the benchmark itself used 2.50 % of a processor.")
        << QString();

    // No percentage can be formed from a maximum of 0, so the clock must read as unknown, not as
    // low, and raise no warning.
    QTest::newRow("a clock maximum of 0")
        << render(2, 210, 200,
               [](int, QMap<QString, QString> &files) { addClocks(files, 3900000, 0); })
        << QString(quietSummary)
               .replace("processor clock 98 % of its maximum", "processor clock unknown")
        << QString();

    // The tree's ticks must neither drop nor count twice as processes end: 15, 215, 416 and 616 in
    // the four samples. That is 601 of the 630 busy ticks, leaving 29 in 3 s for others, shown as
    // 0.1.
    QTest::newRow("children that come and go")
        << render(3, 210, 200,
               [](int k, QMap<QString, QString> &files) {
                   // The renderer ends after the first second and its launcher waits for it; a
                   // second renderer with blanks and parentheses in its name takes over; then the
                   // launcher ends and the benchmark waits for it.
                   if (k >= 1) {
                       // What takes the old renderer out of the tree is the launcher's new child
                       // list below.
                       files.remove(statFile(300));
                       files.remove(childrenFile(300));
                       files.insert(childrenFile(200), QStringLiteral("301"));
                       // Its name holds a closing parenthesis and blanks, so the fields after the
                       // name can be found only from the last parenthesis.
                       files.insert(statFile(301),
                           process(301, QStringLiteral("vexa (immerse) 2"), 200, 200 * (k - 1)));
                       // The ended renderer's 200 ticks now stand in the launcher's waited-for
                       // time.
                       files.insert(statFile(200),
                           process(200, QStringLiteral("vexa_launcher"), 100, 5, 200));
                   }
                   if (k == 3) {
                       files.remove(statFile(200));
                       files.remove(statFile(301));
                       files.insert(childrenFile(benchmark), QString());
                       // The launcher's 5, the first renderer's 200 and the second's 400 ticks
                       // pass to the benchmark's waited-for time. They belong to the tree but not
                       // to the benchmark itself, whose own 11 ticks still give 1 in 300, or 0.33
                       // %.
                       files.insert(statFile(benchmark),
                           process(
                               benchmark, QStringLiteral("VexaBenchmark"), 1, 11, 5 + 200 + 400));
                   }
               })
        << QStringLiteral("Run conditions: other programs used 0.1 of 4 processors on average "
                          "(peak 0.1); processor clock 98 % of its maximum, no throttling; on "
                          "mains power; the benchmark itself used 0.33 % of a processor.")
        << QString();

    // In a PID namespace the proc root's "stat" is still the machine's: what the processors did
    // beyond the benchmark's tree counts, whether the namespace's own process or programs
    // nobody here can see did it.
    QTest::newRow("a PID namespace counts the machine's total")
        << render(2, 390, 200,
               [](int k, QMap<QString, QString> &files) {
                   // Without kthreadd the view counts as a namespace's, and the texts say that
                   // only the machine's total is seen.
                   files.remove(statFile(2));
                   files.insert(statFile(1), process(1, QStringLiteral("init"), 0, 3));
                   // The compiler's 100 ticks a second are visible here, but the others' figure is
                   // 390 - 200 = 190 a second, from the total and not from a sum over the
                   // processes in sight.
                   files.insert(statFile(7), process(7, QStringLiteral("cc1plus"), 1, 100 * k));
               })
        << QStringLiteral("Run conditions: other programs used 1.9 of 4 processors on average "
                          "(peak 1.9), seen only as the machine's total from inside a PID "
                          "namespace; processor clock 98 % of its maximum, no throttling; on "
                          "mains power; the benchmark itself used 0.50 % of a processor.")
        << QStringLiteral("The result may be lower than this machine can reach: other programs "
                          "used 1.9 of 4 processors, seen only as the machine's total.");
    // The machine's 1480 ticks a second less the renderer's 100 leave 1380, so 13.8 processors.
    // The 0 passed to render() has no effect, as proc/stat is replaced in every sample.
    QTest::newRow("a container alone on a busy machine")
        << render(2, 0, 100,
               [](int k, QMap<QString, QString> &files) {
                   // 14.8 of 15 processors busy, the render's one among them.
                   files.remove(statFile(2));
                   files.insert(
                       QStringLiteral("proc/stat"), machine(1000 + 1480 * k, 5000 + 20 * k, 15));
                   files.insert(statFile(1), process(1, QStringLiteral("sh"), 0, 3));
               })
        << QStringLiteral("Run conditions: other programs used 13.8 of 15 processors on average "
                          "(peak 13.8), seen only as the machine's total from inside a PID "
                          "namespace; processor clock 98 % of its maximum, no throttling; on "
                          "mains power; the benchmark itself used 0.50 % of a processor.")
        << QStringLiteral("The result may be lower than this machine can reach: other programs "
                          "used 13.8 of 15 processors, seen only as the machine's total.");
}

void tst_runconditions::conditionsOfARender()
{
    QFETCH(Steps, steps);
    QFETCH(QString, summary);
    QFETCH(QString, warning);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const RunConditions conditions = measure(root.path(), steps);
    // Every step has to arrive as a sample, which also tells a fixture that failed halfway from a
    // real result.
    QCOMPARE(conditions.samples, steps.size());
    QCOMPARE(runconditions::summary(conditions), summary);
    QCOMPARE(runconditions::warning(conditions), warning);
    // The verdict and the text must agree: a warning is there exactly when the render counts as
    // disturbed.
    QCOMPARE(conditions.disturbed(), !warning.isEmpty());
    // The log section holds the same verdict.
    QVERIFY2(
        runconditions::logSection(conditions)
            .endsWith("disturbed: "
                + (warning.isEmpty() ? QStringLiteral("no") : conditions.causeNames().join(", "))),
        qPrintable(runconditions::logSection(conditions)));
}

void tst_runconditions::storedFigures_data()
{
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QByteArray>("json");

    // The figures are stored unrounded: others used 110 and 109 ticks in the two seconds, so 1.095
    // on average and 1.1 at the peak, and the whole machine 620 ticks in 2 s, so 3.1. The battery
    // is full in the first sample and discharging from the second on.
    QTest::newRow("busy and on battery")
        << render(2, 310, 200,
               [](int k, QMap<QString, QString> &files) {
                   files.remove(QStringLiteral("sys/class/power_supply/AC/type"));
                   addBattery(files, k ? QStringLiteral("Discharging") : QStringLiteral("Full"));
               })
        << QByteArray(R"({"benchmarkPercent":0.5,"causes":["otherPrograms","battery"],)"
                      R"("clockLowPercent":0,"clockPercent":97.5,"disturbed":true,)"
                      R"("durationMs":2000,"machineBusyAverage":3.1,"namespaceView":false,)"
                      R"("onBattery":true,"otherProcessorsAverage":1.095,)"
                      R"("otherProcessorsPeak":1.1,"processors":4,"samples":3,)"
                      R"("throttleEvents":0})");

    // The second step writes nothing, so both samples read the same tree. Unknown figures are
    // stored as null, distinct from a measured 0, and the missing kthreadd makes namespaceView
    // true.
    Steps missing(2);
    missing[1].atMs = 1000;
    missing[0].files.insert(QStringLiteral("proc/version"), QStringLiteral("Linux\n"));
    QTest::newRow("every source missing")
        << missing
        << QByteArray(R"({"benchmarkPercent":null,"causes":[],"clockLowPercent":null,)"
                      R"("clockPercent":null,"disturbed":false,"durationMs":1000,)"
                      R"("machineBusyAverage":null,"namespaceView":true,"onBattery":null,)"
                      R"("otherProcessorsAverage":null,"otherProcessorsPeak":null,)"
                      R"("processors":null,"samples":2,"throttleEvents":null})");
}

void tst_runconditions::storedFigures()
{
    QFETCH(Steps, steps);
    QFETCH(QByteArray, json);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QJsonObject figures = measure(root.path(), steps).toJson();
    // Comparing the text is stable because QJsonObject keeps its keys in sorted order; a new
    // figure has to go at its sorted place in the expected bytes.
    QCOMPARE(QJsonDocument(figures).toJson(QJsonDocument::Compact), json);
}

void tst_runconditions::consoleLinesFollowTheReport_data()
{
    QTest::addColumn<bool>("afterBlankLine");
    QTest::addColumn<Steps>("steps");
    QTest::addColumn<QByteArray>("lines");

    // The flag tells whether a blank line already stands before the text. If not, the lines start
    // with one of their own, as the next row shows; both forms end in a line break.
    QTest::newRow("after a blank line, undisturbed")
        << true << render(2, 210, 200) << quietSummary.toUtf8() + '\n';
    QTest::newRow("after the saved file's line, disturbed")
        << false
        << render(2, 210, 200,
               [](int, QMap<QString, QString> &files) {
                   // The adapter still reads as online here; the discharging battery decides.
                   addBattery(files, QStringLiteral("Discharging"));
               })
        << "\n" + QString(quietSummary).replace("on mains power", "on battery").toUtf8()
            + "\nThe result may be lower than this machine can reach: the machine ran on "
              "battery.\n";
}

void tst_runconditions::consoleLinesFollowTheReport()
{
    QFETCH(bool, afterBlankLine);
    QFETCH(Steps, steps);
    QFETCH(QByteArray, lines);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QCOMPARE(runconditions::consoleLines(measure(root.path(), steps), afterBlankLine), lines);
}

void tst_runconditions::chineseTexts()
{
    QTranslator chinese;
    // The translation comes from the resources built into the test, so the test fails here if they
    // lack it.
    QVERIFY(chinese.load(QStringLiteral(":/ch_tr.qm")));
    QVERIFY(QCoreApplication::installTranslator(&chinese));
    QTemporaryDir root;
    QVERIFY(root.isValid());
    // 720 busy ticks less 401 of the render leave 319 in 2 s, shown as 1.6. The throttle count is
    // 9 in all samples, so it is no throttling despite not being 0.
    const RunConditions conditions
        = measure(root.path(), render(2, 360, 200, [](int, QMap<QString, QString> &files) {
              addBattery(files, QStringLiteral("Discharging"));
              addThrottleCount(files, 9);
          }));
    const QString summary = runconditions::summary(conditions);
    const QString warning = runconditions::warning(conditions);
    // Both texts are made while the translator is installed. It is taken off before the
    // comparisons, since a failing one leaves the function at once.
    QCoreApplication::removeTranslator(&chinese);
    QCOMPARE(summary,
        QStringLiteral(
            "运行条件：其他程序平均占用 4 个处理器中的 1.6 个（峰值 1.6）；处理器频率为最高"
            "频率的 98 %，无降频；使用电池供电；测试程序自身占用一个处理器的 0.50 %。"));
    QCOMPARE(warning,
        QStringLiteral(
            "测试结果可能低于本机应有的水平：其他程序占用了 4 个处理器中的 1.6 个；本机使用"
            "电池供电。"));
}

void tst_runconditions::descriptorsStayFew_data()
{
    QTest::addColumn<bool>("wholeMachine");
    QTest::addColumn<bool>("processesAreTheRenders");

    // The machine's soft limit of descriptors is lower than the processes there are.
    QTest::newRow("a container of 1,100 processes") << false << false;
    QTest::newRow("a render of 1,100 processes in a container") << false << true;
    QTest::newRow("a render of 1,100 processes on the whole machine") << true << true;
}

void tst_runconditions::descriptorsStayFew()
{
    QFETCH(bool, wholeMachine);
    QFETCH(bool, processesAreTheRenders);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    Step step;
    if (wholeMachine)
        addWholeMachineView(step.files);
    step.files.insert(QStringLiteral("proc/stat"), machine(1000, 5000));
    step.files.insert(
        statFile(benchmark), process(benchmark, QStringLiteral("VexaBenchmark"), 1, 10));
    step.files.insert(childrenFile(benchmark), QStringLiteral("200"));
    step.files.insert(statFile(200), process(200, QStringLiteral("vexa_launcher"), 100, 5));
    QStringList workers;
    for (qint64 pid = 1000; pid < 2100; ++pid) {
        // Either all 1,100 workers are the launcher's children and count as the render, or they
        // belong to process 1 and are only neighbours in the container.
        const qint64 parent = processesAreTheRenders ? 200 : 1;
        step.files.insert(statFile(pid), process(pid, QStringLiteral("worker"), parent, 2));
        step.files.insert(childrenFile(pid), QString());
        if (processesAreTheRenders)
            workers << QString::number(pid);
    }
    // Empty when the workers are not the render's, which makes the launcher the last process of
    // the tree.
    step.files.insert(childrenFile(200), workers.join(' '));
    // 64 processors, so that the clock files too would take many descriptors if all were kept
    // open.
    addClocks(step.files, 3900000, 4000000, 64);
    QVERIFY(writeStep(root.path(), step));

    const auto openNow = [] {
        // QDir::System keeps links in the count whose target is no ordinary file, such as pipes
        // and sockets.
        return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size();
    };
    const int before = openNow();
    rlimit saved = {};
    QVERIFY(::getrlimit(RLIMIT_NOFILE, &saved) == 0);
    rlimit lowered = saved;
    // Leaves room for 200 more descriptors, too few to hold one for each of the 1,100 processes.
    // Only the soft limit is lowered, so it can be raised again afterwards.
    lowered.rlim_cur = qMin<rlim_t>(saved.rlim_cur, rlim_t(before + 200));
    QVERIFY(::setrlimit(RLIMIT_NOFILE, &lowered) == 0);
    // Declared out here so that all checks can wait until the limit is restored: a failing QVERIFY
    // returns at once and would leave the low limit to the rest of the run.
    platform::HostSample first;
    platform::HostSample second;
    int held = 0;
    {
        qputenv("VEXA_PROC_ROOT", QFile::encodeName(root.path() + QStringLiteral("/proc")));
        qputenv("VEXA_SYSFS_ROOT", QFile::encodeName(root.path() + QStringLiteral("/sys")));
        platform::HostSampler sampler(benchmark);
        qunsetenv("VEXA_PROC_ROOT");
        qunsetenv("VEXA_SYSFS_ROOT");
        first = sampler.sample();
        // A second sample shows that reading still works with whatever the first one left open.
        second = sampler.sample();
        // Counted while the sampler is alive. Its block ends right after, so the later count must
        // be back at the starting one.
        held = openNow() - before;
    }
    ::setrlimit(RLIMIT_NOFILE, &saved);
    QCOMPARE(openNow(), before);
    QVERIFY2(held <= 64, qPrintable(QStringLiteral("%1 descriptors held").arg(held)));
    for (const platform::HostSample &sample : { first, second }) {
        // Every process of the render read, none of the container's others needed.
        QVERIFY(sample.machineKnown);
        QVERIFY(sample.oursKnown);
        // The whole tree is 10 + 5 + 2200 = 2215 ticks. With the workers under process 1 it is 15,
        // and their 2200 must not slip in.
        QCOMPARE(sample.oursTicks, quint64(processesAreTheRenders ? 10 + 5 + 1100 * 2 : 10 + 5));
        QCOMPARE(sample.clocks.size(), 64);
    }
}

// Provides a QCoreApplication without a GUI, which installing the translator needs.
QTEST_GUILESS_MAIN(tst_runconditions)
#include "tst_runconditions.moc"
