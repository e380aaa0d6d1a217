// The built program run headless on a sandbox of its own: a renderer installation with the
// renderer stand-in at its fast setting, a registry folder, an output folder.
#include "platform/executables.h"
#include "renderersandbox.h"
#include "results/durationtext.h"
#include "run/resultrecord.h"
#include "testsupport.h"

#include <QtTest>

#include <unistd.h>

namespace {

// The search for launchers and the fake launcher's file name both use this constant, so the copy
// is placed under the very name that was removed.
const QString launcherName = platform::executableName(QStringLiteral("vexa_launcher.exe"));
constexpr int runLimitMs = 240000;

// The keys of the headless record written to a file, in the order they are written.
const QStringList fileKeys { "averageFPS", "cpu", "gpu", "gpuDriverBrand", "gpuDriverVersion",
    "installerVersion", "memory", "osVersion", "picTime", "renderQuality", "screen", "totalTime",
    "videoTime" };

// Anchored at both ends, so one extra or missing line anywhere in the output fails the match. The
// named groups are read back later to compare with the saved file. The conditional
// `(?(<saved>)\n)` asks for one more line break only if the optional saved part matched; either
// way a blank line stands before "Run conditions". Memory is captured as the bare number, without
// a unit.
const QRegularExpression consoleReport(
    "\\AVexa Benchmark running\\.\\.\\.\n\n"
    "Vexa Benchmark Test Results:\n"
    "averageFPS: (?<averageFPS>[0-9]+\\.[0-9]{6})\n"
    "picTime: (?<picTime>[0-9]{2}:[0-9]{2})\n"
    "videoTime: (?<videoTime>[0-9]{2}:[0-9]{2})\n"
    "totalTime: (?<totalTime>[0-9]{2}:[0-9]{2})\n"
    "gpu: (?<gpu>[^\n]* [0-9]+ GB)\n"
    "gpuDriverVersion: (?<gpuDriverVersion>[^\n]*)\n"
    "gpuDriverBrand: (?<gpuDriverBrand>[^\n]*)\n"
    "cpu: (?<cpu>[^\n]*)\n"
    "memory: (?<memory>[0-9]+)\n"
    "osVersion: (?<osVersion>[^\n]*)\n"
    "screen: (?<screen>[^\n]*)\n"
    "installerVersion: (?<installerVersion>[^\n]*)\n\n"
    "(?<saved>\nThe results above (have been|could not be) saved to (?<path>[^\n]+)\n)?"
    "(?(<saved>)\n)"
    "Run conditions: [^\n]*\n"
    "(The result may be lower than this machine can reach: [^\n]*\n)?\\z");

// The user's temporary folder, where the run unpacks the scene.
void setTemporaryFolder(RendererSandbox &sandbox, const QString &folder)
{
    QDir().mkpath(folder);
    // Only the sandbox's environment changes. The test's own process keeps its temporary folder,
    // so its QTemporaryDir is not moved.
    sandbox.environment.insert(QStringLiteral("TMPDIR"), folder);
}

// Every launcher the program could find: in the program folder, the installation and along the
// search path.
QStringList launchers(const RendererSandbox &sandbox)
{
    QStringList found;
    QStringList folders { sandbox.programDir(), sandbox.installPath() };
    folders += sandbox.environment.value(QStringLiteral("PATH")).split(QLatin1Char(':'));
    for (const QString &folder : folders) {
        // Given a list of folders, findExecutable looks in those alone and not in PATH. Asking
        // folder by folder therefore finds every launcher, not just the first one.
        const QString path = QStandardPaths::findExecutable(launcherName, { folder });
        // A folder can be named more than once, for instance when PATH repeats it. Without the
        // duplicate check the same path would come back twice, and the caller's second attempt to
        // remove it would fail.
        if (!path.isEmpty() && !found.contains(path))
            found << path;
    }
    return found;
}

QStringList resultFiles(const QString &folder)
{
    // The pattern leaves the extension open, so a result file of another kind counts too. A folder
    // that does not exist gives an empty list.
    return QDir(folder).entryList({ QStringLiteral("VexaBenchmark_Result_*") }, QDir::Files);
}

} // namespace

class tst_headless : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void savesAndPrintsTheResults_data();
    void savesAndPrintsTheResults();
    void failedRenderGivesNoResults_data();
    void failedRenderGivesNoResults();
    void unpacksInAPlainChroot();
};

void tst_headless::initTestCase()
{
    // A failure in initTestCase makes Qt Test skip all the tests of the class, so a missing build
    // is told once and not as a row of failed runs.
    QVERIFY2(
        QFileInfo(VEXA_PROGRAM_DIR "/VexaBenchmark").isExecutable(), "the program is not built");
    // The program folder is searched first: a launcher there would stand in for the sandbox's.
    QVERIFY2(QStandardPaths::findExecutable(launcherName, { VEXA_PROGRAM_DIR }).isEmpty(),
        "a launcher in the program folder");
}

// The temporary folder does not exist yet when the rows are made, so they carry the markers
// "<out>" and "<install>", which the test turns into real paths.
void tst_headless::savesAndPrintsTheResults_data()
{
    QTest::addColumn<QString>("outputPath"); // "<out>" a folder of the test, "." or none
    QTest::addColumn<QString>("tempFolder"); // the user's temporary folder, below the sandbox
    QTest::addColumn<QString>("savedIn"); // "<out>", "<install>" or none

    // One folder name with blanks, both kinds of quote, non-Latin letters and a piece that looks
    // like an option. A command line put together without proper quoting would break apart on it.
    const QString awkward = QStringLiteral("Temp \"quoted\" 'x' -startOption=2 张伟");
    QTest::newRow("output folder") << QString("<out>") << QString() << QString("<out>");
    QTest::newRow("the renderer's folder") << QString(".") << QString() << QString("<install>");
    QTest::newRow("no output folder") << QString() << QString() << QString();
    QTest::newRow("scene below blanks, quotes and other letters")
        << QString("<out>") << awkward << QString("<out>");
}

// Compares three accounts of the same run: the console output, the saved file and the report the
// renderer left in the installation.
void tst_headless::savesAndPrintsTheResults()
{
    QFETCH(QString, outputPath);
    QFETCH(QString, tempFolder);
    QFETCH(QString, savedIn);

    // Locals are destroyed in reverse order, so the folder declared first outlasts the sandbox
    // built inside it.
    QTemporaryDir temp;
    RendererSandbox sandbox;
    QString error;
    QVERIFY2(sandbox.make(temp.filePath("sandbox"), {}, &error), qPrintable(error));
    const QString out = temp.filePath("out");
    QVERIFY(QDir().mkpath(out));
    if (!tempFolder.isEmpty())
        setTemporaryFolder(sandbox, temp.filePath(tempFolder));
    QStringList arguments { "--silence" };
    // replace() changes the string it is called on, hence the copy. "<out>" becomes the full path
    // of the output folder, while "." is passed on as it is.
    if (!outputPath.isEmpty())
        arguments << "--outputPath=" + QString(outputPath).replace("<out>", out);

    const ProgramRun run = sandbox.run(arguments, runLimitMs);
    QVERIFY2(run.endedWith(0), run.story().constData());
    const QRegularExpressionMatch report = consoleReport.match(QString::fromUtf8(run.out));
    QVERIFY2(report.hasMatch(), run.out.constData());

    if (!tempFolder.isEmpty()) {
        // The scene was unpacked and rendered below the awkward folder.
        QDirIterator scenes(temp.filePath(tempFolder), { "BenchmarkScene.vxs" }, QDir::Files,
            QDirIterator::Subdirectories);
        QVERIFY2(scenes.hasNext(), "no scene below the temporary folder");
    }

    const QString folder = savedIn == "<out>" ? out : sandbox.installPath();
    // Without an output folder the console must not speak of saving, and neither possible place
    // may hold a file. There is nothing to compare after that, so the test ends here.
    if (savedIn.isEmpty()) {
        QVERIFY(report.captured("saved").isEmpty());
        QVERIFY(resultFiles(out).isEmpty());
        QVERIFY(resultFiles(sandbox.installPath()).isEmpty());
        return;
    }
    const QStringList files = resultFiles(folder);
    QCOMPARE(files.size(), 1);
    // Stricter than the pattern of resultFiles: groups of eight, six and three digits, then .txt
    // and nothing more.
    QVERIFY2(QRegularExpression("\\AVexaBenchmark_Result_[0-9]{8}-[0-9]{6}-[0-9]{3}\\.txt\\z")
                 .match(files.first())
                 .hasMatch(),
        qPrintable(files.first()));
    // consoleReport also accepts "could not be saved"; this exact comparison rules that wording
    // out and ties the printed path to the file found.
    QCOMPARE(report.captured("saved"),
        "\nThe results above have been saved to " + folder + '/' + files.first() + '\n');

    // The file holds the record, not the console lines, and tells the same as the console.
    const QByteArray text = testsupport::readFile(folder + '/' + files.first());
    const QJsonObject record = QJsonDocument::fromJson(text).object();
    // keys() returns the keys sorted, whatever their order in the file, so this proves which keys
    // there are and that none is extra. A text that is not JSON gives an empty object and fails
    // here.
    QCOMPARE(record.keys(), fileKeys);
    // Writing the parsed record again must give the same bytes, which also fixes the layout of the
    // file.
    QCOMPARE(resultrecord::recordText(record), text);
    QVERIFY(record.value("averageFPS").isDouble());
    // The file holds a number and the console a text with six decimals, so 59.5 in the file must
    // be 59.500000 on the console.
    QCOMPARE(QByteArray::number(record.value("averageFPS").toDouble(), 'f', 6),
        report.captured("averageFPS").toUtf8());
    for (const QString &key : fileKeys) {
        // The frame rate was compared above as a number, and the console report has no line for
        // the render quality.
        if (key == "averageFPS" || key == "renderQuality")
            continue;
        // The console prints the memory as a plain number and the file adds the unit: 16 there is
        // "16 GB" here.
        const QString expected
            = key == "memory" ? report.captured(key) + " GB" : report.captured(key);
        QCOMPARE(record.value(key).toString(), expected);
    }
    QCOMPARE(record.value("renderQuality").toString(), "lumen"); // the sandbox's setting

    // The times are the renderer's, as the report it left has them.
    const QJsonArray items = QJsonDocument::fromJson(
        testsupport::readFile(sandbox.installPath() + "/render_queue_report.txt"))
                                 .object()
                                 .value("items")
                                 .toArray();
    // -1 means not found, which keeps a missing item apart from one whose time is 0.
    int picTime = -1;
    int videoTime = -1;
    for (const QJsonValue &item : items) {
        const QString name = item["name"].toString();
        const int time = int(item["time"].toDouble());
        if (name.contains(".png"))
            picTime = time;
        else if (name.contains(".mp4"))
            videoTime = time;
    }
    QVERIFY2(picTime >= 0 && videoTime >= 0, "the report lacks an image or a video");
    QCOMPARE(record.value("picTime").toString(), durationText(picTime));
    QCOMPARE(record.value("videoTime").toString(), durationText(videoTime));
    // The raw times are added before they become text. Two texts cut to whole seconds need not add
    // up to the text of the sum.
    QCOMPARE(record.value("totalTime").toString(), durationText(picTime + videoTime));
}

// An empty launcher leaves the removed one without a replacement; another value is handed to the
// fake launcher as its mode.
void tst_headless::failedRenderGivesNoResults_data()
{
    QTest::addColumn<QString>("launcher"); // what stands where the launcher was
    QTest::addColumn<QString>("logLine"); // the line that tells the render failed

    QTest::newRow("no launcher") << QString()
                                 << QString("Vexa Render launcher could not be started");
    QTest::newRow("a launcher that crashes")
        << QString("crash") << QString("Render Error, could not continue");
}

void tst_headless::failedRenderGivesNoResults()
{
    QFETCH(QString, launcher);
    QFETCH(QString, logLine);

    QTemporaryDir temp;
    RendererSandbox sandbox;
    QString error;
    QVERIFY2(sandbox.make(temp.filePath("sandbox"), {}, &error), qPrintable(error));
    // The local variable hides the function of the same name even in its own initializer, so the
    // call needs the leading `::`.
    const QStringList launchers = ::launchers(sandbox);
    QVERIFY2(!launchers.isEmpty(), "the sandbox has no launcher");
    for (const QString &path : launchers) {
        // Checked before the removal, so that a launcher installed on the machine itself is never
        // deleted. The closing slash matters: without it a neighbour such as /tmp/a/sandbox2 would
        // pass as part of /tmp/a/sandbox.
        QVERIFY2(path.startsWith(sandbox.root() + '/'), qPrintable("a launcher outside: " + path));
        QVERIFY(QFile::remove(path));
    }
    if (!launcher.isEmpty()) {
        const QString path = sandbox.installPath() + '/' + launcherName;
        QVERIFY(QFile::copy(VEXA_TEST_HELPERS_DIR "/fakelauncher", path));
        // The owner's execute permission is set explicitly, as the fake must be able to start in
        // order to crash.
        QVERIFY(
            QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        sandbox.environment.insert("FAKE_LAUNCHER_MODE", launcher);
    }
    const QString out = temp.filePath("out");
    QVERIFY(QDir().mkpath(out));

    const ProgramRun run = sandbox.run({ "--silence", "--outputPath=" + out }, runLimitMs);
    QVERIFY2(run.err.contains(logLine.toUtf8()), run.story().constData());
    QVERIFY2(run.endedWith(1), run.story().constData());
    QVERIFY2(run.err.contains("\nRender Failed: Program error, the current process has been "
                              "interrupted, please try again.\t\xe2\x9a\xa0\n"),
        run.story().constData());
    // The whole standard output is compared: after the opening line nothing may follow, neither a
    // result nor a note about saving.
    QCOMPARE(run.out, QByteArray("Vexa Benchmark running...\n\n"));
    QVERIFY(resultFiles(out).isEmpty());
}

// A plain chroot (a folder made the root, the system's folders bound into it read-only) whose
// table of volumes has none for its own root: the scene still goes into the temporary folder,
// which the system says has room. The chroot holds the sandbox at the same path as outside, by
// a link from that path to its root.
void tst_headless::unpacksInAPlainChroot()
{
    if (::geteuid() != 0)
        QSKIP("only the superuser can make a chroot");
    QTemporaryDir world;
    QVERIFY(world.isValid());
    const QString root = world.path();
    RendererSandbox sandbox;
    QString error;
    QVERIFY2(sandbox.make(root + "/s", RendererSandbox::Options(), &error), qPrintable(error));
    QVERIFY(QDir().mkpath(sandbox.root() + "/out"));
    const QDir chroot(root);
    for (const char *folder : { "usr", "etc", "sys", "proc", "dev" })
        QVERIFY(chroot.mkpath(folder));
    for (const char *link : { "bin", "lib", "lib64", "sbin" })
        QVERIFY(QFile::link(QStringLiteral("usr/") + link, root + '/' + link));
    QVERIFY(chroot.mkpath(root.mid(1).section('/', 0, -2)));
    QVERIFY(QFile::link("/", root + root));
    // The devices the programs open, as nodes of the chroot's own file system: the system's
    // device folder bound in would be a volume with room of its own.
    const QString devices = "mknod -m 666 " + root + "/dev/null c 1 3 && mknod -m 666 " + root
        + "/dev/zero c 1 5 && mknod -m 666 " + root + "/dev/urandom c 1 9 && mknod -m 666 " + root
        + "/dev/random c 1 8";
    // A sanitizer build reads its suppressions where the build named them: that folder is bound
    // in at its own path.
    QString sanitizerFolder;
    const QRegularExpressionMatch suppressions
        = QRegularExpression("suppressions=([^:]+)").match(qEnvironmentVariable("LSAN_OPTIONS"));
    if (suppressions.hasMatch()) {
        sanitizerFolder = QFileInfo(suppressions.captured(1)).absolutePath();
        QVERIFY(chroot.mkpath(sanitizerFolder.mid(1)));
    }
    const QString bindSanitizers = sanitizerFolder.isEmpty()
        ? QString()
        : "mount --bind -o ro '" + sanitizerFolder + "' '" + root + sanitizerFolder + "'; ";
    const QString enter = "set -e; " + devices
        + "; for f in usr etc sys; do mount --bind -o ro /$f " + root + "/$f; done; "
        + bindSanitizers + "mount -t proc proc " + root + "/proc; exec chroot " + root
        + " \"$0\" \"$@\"";
    sandbox.runAs
        = QStringList { "unshare", "--mount", "--propagation", "private", "sh", "-c", enter };

    const ProgramRun run
        = sandbox.run({ "--silence", "--outputPath=" + sandbox.root() + "/out" }, runLimitMs);

    QVERIFY2(!run.err.contains("less than 550"), run.err.constData());
    QVERIFY2(run.endedWith(0), run.story().constData());
    // The temporary folder as the chroot sees it, the link resolved.
    QVERIFY2(run.err.contains("Unzipped Scene Folder: /s/tmp/\n"), run.err.constData());
    QCOMPARE(resultFiles(sandbox.root() + "/out").size(), 1);
}

// Starts a QCoreApplication, so the test itself needs no display. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_headless)
#include "tst_headless.moc"
