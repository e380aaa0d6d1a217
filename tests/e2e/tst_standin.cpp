// The renderer stand-in as the benchmark meets it: installed by the sandbox installer, started
// through its launcher on a scene unpacked from the shipped archives with real 7-Zip.
#include "platform/linux/regfile.h"
#include "testsupport.h"

#include <QtTest>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

const QString standinDir = QStringLiteral(VEXA_STANDIN_DIR);
const QString sourceDir = QStringLiteral(VEXA_SOURCE_DIR);
const QString sevenZip = QStringLiteral(VEXA_PROGRAM_DIR "/7z");
const QString uninstallKey
    = QStringLiteral("Software/Microsoft/Windows/CurrentVersion/Uninstall/Vexa Render/");
// Blanks, a quote and letters beyond ASCII, as a user's folder may have them.
const QString awkwardName = QStringLiteral("Vexa \"Render\" 渲染 dé");

struct Run
{
    // False when the limit ran out and also when the program could not be started, so the exit
    // code alone does not tell the whole story.
    bool ended = false;
    int exitCode = -1;
    qint64 elapsedMs = 0;
    QByteArray err;
};

// Runs a program to its end or to limitMs, whichever comes first, and blocks meanwhile. An empty
// workingDir leaves the child in the test's own directory.
Run runProgram(const QString &program, const QStringList &arguments, int limitMs,
    const QString &workingDir = QString())
{
    Run result;
    QProcess process;
    // Only the error output is kept, because that is what the failure messages quote.
    process.setStandardOutputFile(QProcess::nullDevice());
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    result.ended = process.waitForFinished(limitMs);
    result.elapsedMs = clock.elapsed();
    if (!result.ended) {
        process.kill();
        // Waits once more after the kill, so the process is reaped before its exit status is read
        // and the object goes away.
        process.waitForFinished();
    }
    // After a crash or a kill exitCode() means nothing, so -1 stands in and can never pass for
    // success.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.err = process.readAllStandardError();
    return result;
}

Run makeSandbox(const QString &dir, const QStringList &options)
{
    // The options follow the fixed arguments, so a test may pass --build a second time, as the
    // refusal test does.
    return runProgram(QStringLiteral("bash"),
        QStringList { sourceDir + "/scripts/make-sandbox", dir, "--build",
            QFileInfo(standinDir).absolutePath() }
            + options,
        60000);
}

// Unpacks an archive of the scene folder as the benchmark does; returns the scene folder.
QString unpackScene(const QString &archive, const QString &into, const QString &top)
{
    // The -o switch takes its folder without a blank, and -y answers any question, so 7-Zip cannot
    // stop to wait for input.
    const Run run = runProgram(sevenZip, { "x", "-y", archive, "-o" + into + "/" }, 60000);
    // An empty string signals failure, which callers test with isEmpty().
    return run.ended && run.exitCode == 0 ? into + "/" + top : QString();
}

QStringList launchArguments(const QString &sceneDir, const QString &outputDir)
{
    // Each entry reaches the program as one argument without a shell in between, so blanks and
    // quotes in the folders need no escaping.
    return { "-startOption=1", "-startFile=" + sceneDir + "/BenchmarkScene.vxs",
        "-renderOutputDir=" + outputDir };
}

struct VideoFacts
{
    int width = 0;
    int height = 0;
    int frames = 0;
};

// The video read back by FFmpeg's demuxer: its size and the number of frames it carries.
bool readVideo(const QString &path, VideoFacts &facts)
{
    AVFormatContext *format = nullptr;
    const QByteArray file = QFile::encodeName(path);
    // A failed open frees the context itself, so there is nothing to close on this way out.
    if (avformat_open_input(&format, file.constData(), nullptr, nullptr) < 0)
        return false;
    bool ok = avformat_find_stream_info(format, nullptr) >= 0;
    // A negative result means no video stream was found or the stream information was unreadable;
    // either makes the function return false.
    const int stream
        = ok ? av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0) : -1;
    ok = stream >= 0;
    if (ok) {
        facts.width = format->streams[stream]->codecpar->width;
        facts.height = format->streams[stream]->codecpar->height;
        AVPacket *packet = av_packet_alloc();
        // Counts packets without decoding them, which equals the number of frames as long as each
        // packet of the stream carries one frame. If no packet could be allocated, the count stays
        // 0.
        while (packet && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == stream)
                ++facts.frames;
            // Releases each packet's data before the next read, also for packets of other streams.
            av_packet_unref(packet);
        }
        av_packet_free(&packet);
    }
    avformat_close_input(&format);
    return ok;
}

QJsonObject readJsonObject(const QString &path)
{
    // Unparsable text and a top level that is not an object both give an empty object, so callers
    // notice through missing values.
    return QJsonDocument::fromJson(testsupport::readFile(path)).object();
}

// The process ids of the running children of a process, from /proc.
QList<qint64> childrenOf(qint64 parent)
{
    QList<qint64> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const qint64 pid = entry.toLongLong(&number);
        // Entries such as "self" or "meminfo" are not numbers and belong to no process id.
        if (!number)
            continue;
        const QByteArray stat = testsupport::readFile("/proc/" + entry + "/stat");
        // "pid (comm) state ppid ...": the name may hold blanks, so read after its last ')'.
        const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
        // Field 0 is the state and field 1 the parent: "42 (a b) S 7" leaves "S" and "7", so 42 is
        // a child of 7. Zombies are skipped. A process that ended after the listing gives empty
        // text, which splits into a single field and is skipped by the size test.
        if (fields.size() > 1 && fields.at(0) != "Z" && fields.at(1).toLongLong() == parent)
            children << pid;
    }
    return children;
}

bool processGone(qint64 pid)
{
    const QByteArray stat = testsupport::readFile(QStringLiteral("/proc/%1/stat").arg(pid));
    // A zombie counts as gone: it has ended and only waits for its parent to collect it. Without
    // this, a renderer that stopped could look alive until it is reaped.
    return stat.isEmpty() || stat.mid(stat.lastIndexOf(')') + 2).startsWith('Z');
}

} // namespace

class tst_standin : public QObject
{
    Q_OBJECT

private slots:
    void launcherRendersTheQueue_data();
    void launcherRendersTheQueue();
    void sameSceneSamePicture();
    void badInputEndsWithoutReport_data();
    void badInputEndsWithoutReport();
    void killingTheLauncherEndsTheRenderer_data();
    void killingTheLauncherEndsTheRenderer();
    void archivesRebuildIdentically();
    void sandboxInstallation();
    void sandboxRefusesBadOptions_data();
    void sandboxRefusesBadOptions();

private:
    QString validScene() const
    {
        return QString::fromUtf8(
            testsupport::readFile(sourceDir + "/scene/src/BenchmarkScene.vxs"));
    }
};

void tst_standin::launcherRendersTheQueue_data()
{
    QTest::addColumn<QString>("archive");
    QTest::addColumn<QString>("top");
    QTest::addColumn<QString>("quality");
    QTest::newRow("English scene, lumen lighting") << "/scene/en/BenchmarkScene.7z"
                                                   << "BenchmarkScene"
                                                   << "256";
    QTest::newRow("Chinese scene, VexaGI lighting") << "/scene/cn/BenchmarkScene.7z"
                                                    << "BenchmarkScene_CN"
                                                    << "0x2FF";
}

void tst_standin::launcherRendersTheQueue()
{
    QFETCH(QString, archive);
    QFETCH(QString, top);
    QFETCH(QString, quality);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString install = temp.filePath(awkwardName + " install");
    const Run made = makeSandbox(install, { "--fast", "--quality", quality });
    QVERIFY2(made.exitCode == 0, made.err.constData());
    const QString scene = unpackScene(sourceDir + archive, temp.filePath(awkwardName), top);
    QVERIFY(!scene.isEmpty());
    const QStringList before = QDir(scene).entryList(QDir::Files | QDir::Hidden);

    const Run run
        = runProgram(install + "/vexa_launcher", launchArguments(scene, scene), 120000, install);
    QVERIFY2(run.ended && run.exitCode == 0, run.err.constData());

    const QJsonArray queue
        = readJsonObject(scene + "/renderQueueInfo.json").value("unRendered").toArray();
    QCOMPARE(queue.size(), 2);
    QString imageName, videoName;
    int frames = 0;
    for (const QJsonValue &item : queue) {
        const QString name = item.toObject().value("name").toString();
        if (name.endsWith(".png")) {
            imageName = name;
        } else {
            videoName = name;
            frames = item.toObject().value("frames").toInt();
        }
    }
    QVERIFY(!imageName.isEmpty() && !videoName.isEmpty() && frames > 0);

    const QImage image(scene + "/" + imageName);
    QCOMPARE(image.size(), QSize(2560, 1440));
    VideoFacts video;
    QVERIFY(readVideo(scene + "/" + videoName, video));
    QCOMPARE(video.width, 1920);
    QCOMPARE(video.height, 1080);
    QCOMPARE(video.frames, frames);
    // The outputs and nothing else: no probe or partial file is left behind.
    QStringList expected = before + QStringList { imageName, videoName };
    expected.sort();
    QCOMPARE(QDir(scene).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);

    // The report: one object with the case, the frame rate and each output's time.
    const QString reportPath = install + "/render_queue_report.txt";
    const QByteArray text = testsupport::readFile(reportPath);
    QJsonParseError error;
    const QJsonObject report = QJsonDocument::fromJson(text, &error).object();
    QCOMPARE(error.error, QJsonParseError::NoError);
    QVERIFY(report.value("cid").isString() && !report.value("cid").toString().isEmpty());
    const QJsonArray items = report.value("items").toArray();
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.at(0).toObject().value("name").toString(), imageName);
    QCOMPARE(items.at(1).toObject().value("name").toString(), videoName);
    for (const QJsonValue &item : items)
        QVERIFY(item.toObject().value("time").isDouble()
            && item.toObject().value("time").toDouble() > 0);
    QVERIFY2(
        QRegularExpression("\"time\": [0-9]+\\.[0-9]+").match(text).hasMatch(), text.constData());
    const double videoMs = items.at(1).toObject().value("time").toDouble();
    QVERIFY(report.value("fps").isDouble());
    QVERIFY(qAbs(report.value("fps").toDouble() - frames / (videoMs / 1000.0)) < 1e-6);
}

void tst_standin::sameSceneSamePicture()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString install = temp.filePath("install");
    QVERIFY(makeSandbox(install, { "--quality", "512" }).exitCode == 0);
    const QString scene = temp.filePath("scene");
    QVERIFY(testsupport::writeFile(scene + "/BenchmarkScene.vxs", validScene().toUtf8()));
    QVERIFY(testsupport::writeFile(scene + "/renderQueueInfo.json",
        R"({"unRendered": [{"name": "still.png", "width": 480,
                                       "height": 270, "samples": 2, "time": 1.2}]})"));

    // The same picture on one thread and on all of them, and again on all of them.
    QList<QByteArray> pictures;
    for (const char *threads : { "1", "0", "0" }) {
        QSettings usr(install + "/usr/usr.ini", QSettings::IniFormat);
        usr.setValue("Immerse/Threads", threads);
        usr.sync();
        const QString out = temp.filePath(QStringLiteral("out%1").arg(pictures.size()));
        QVERIFY(QDir().mkpath(out));
        const Run run
            = runProgram(install + "/vexa_launcher", launchArguments(scene, out), 60000, install);
        QVERIFY2(run.ended && run.exitCode == 0, run.err.constData());
        pictures << testsupport::readFile(out + "/still.png");
        QVERIFY(!QImage::fromData(pictures.last(), "PNG").isNull());
    }
    QCOMPARE(pictures.at(1), pictures.at(0));
    QCOMPARE(pictures.at(2), pictures.at(0));

    // The other lighting quality is another picture.
    QSettings usr(install + "/usr/usr.ini", QSettings::IniFormat);
    usr.setValue("Render/Quality", 256);
    usr.sync();
    const QString out = temp.filePath("lumen");
    QVERIFY(QDir().mkpath(out));
    QCOMPARE(runProgram(install + "/vexa_launcher", launchArguments(scene, out), 60000, install)
                 .exitCode,
        0);
    QVERIFY(testsupport::readFile(out + "/still.png") != pictures.at(0));
}

void tst_standin::badInputEndsWithoutReport_data()
{
    QTest::addColumn<QString>("scene"); // text, or "(none)" for no file, "(folder)" for a folder
    QTest::addColumn<QString>("queue"); // the same
    QTest::addColumn<QString>("output"); // "folder", "(none)" or "(file)"

    const QString valid = validScene();
    const QString queue = R"({"unRendered": [{"name": "a.png", "width": 64, "height": 36}]})";
    QTest::newRow("scene file missing") << "(none)" << queue << "folder";
    QTest::newRow("scene file unreadable") << "(folder)" << queue << "folder";
    QTest::newRow("scene not JSON") << "{\"format\": \"vexa-scene\", " << queue << "folder";
    QTest::newRow("scene of another kind")
        << R"({"format": "other", "version": 1})" << queue << "folder";
    QTest::newRow("scene buildings not a list") << QString(valid).replace("\"buildings\":[",
        "\"buildings\":7,\"x\":[") << queue << "folder";
    QTest::newRow("queue missing") << valid << "(none)"
                                   << "folder";
    QTest::newRow("queue unreadable") << valid << "(folder)"
                                      << "folder";
    QTest::newRow("queue not JSON") << valid << "unRendered"
                                    << "folder";
    QTest::newRow("queue empty") << valid << R"({"unRendered": []})"
                                 << "folder";
    QTest::newRow("queue item leaves the output folder")
        << valid << R"({"unRendered": [{"name": "../a.png", "width": 64, "height": 36}]})"
        << "folder";
    QTest::newRow("queue item of an unknown kind")
        << valid << R"({"unRendered": [{"name": "a.exr", "width": 64, "height": 36}]})"
        << "folder";
    QTest::newRow("video without frames")
        << valid << R"({"unRendered": [{"name": "a.mp4", "width": 64, "height": 36,
                       "frameRate": 24}]})"
        << "folder";
    QTest::newRow("output folder missing") << valid << queue << "(none)";
    QTest::newRow("output folder is a file") << valid << queue << "(file)";
}

void tst_standin::badInputEndsWithoutReport()
{
    QFETCH(QString, scene);
    QFETCH(QString, queue);
    QFETCH(QString, output);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString install = temp.filePath("install");
    QVERIFY(makeSandbox(install, { "--fast" }).exitCode == 0);
    const QString sceneDir = temp.filePath(awkwardName);
    QVERIFY(QDir().mkpath(sceneDir));
    for (const auto &[name, text] : { std::pair { QStringLiteral("BenchmarkScene.vxs"), scene },
             std::pair { QStringLiteral("renderQueueInfo.json"), queue } }) {
        if (text == "(folder)")
            QVERIFY(QDir().mkpath(sceneDir + "/" + name));
        else if (text != "(none)")
            QVERIFY(testsupport::writeFile(sceneDir + "/" + name, text.toUtf8()));
    }
    const QString out = temp.filePath("out");
    if (output == "folder")
        QVERIFY(QDir().mkpath(out));
    else if (output == "(file)")
        QVERIFY(testsupport::writeFile(out, "not a folder"));
    // A report of an earlier render must not pass for this one's.
    const QString report = install + "/render_queue_report.txt";
    QVERIFY(testsupport::writeFile(report, R"({"cid": "old", "fps": 1, "items": []})"));

    const Run run
        = runProgram(install + "/vexa_launcher", launchArguments(sceneDir, out), 30000, install);
    QVERIFY(run.ended);
    QVERIFY2(run.elapsedMs < 15000, qPrintable(QString::number(run.elapsedMs)));
    QVERIFY(run.exitCode != 0);
    QVERIFY2(run.err.contains("vexa_immerse: "), run.err.constData());
    QVERIFY(!QFileInfo::exists(report));
    if (output == "folder")
        QCOMPARE(QDir(out).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
}

void tst_standin::killingTheLauncherEndsTheRenderer_data()
{
    QTest::addColumn<bool>("outright");
    QTest::newRow("killed outright") << true;
    QTest::newRow("asked to stop") << false;
}

void tst_standin::killingTheLauncherEndsTheRenderer()
{
    QFETCH(bool, outright);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString install = temp.filePath("install");
    QVERIFY(makeSandbox(install, {}).exitCode == 0);
    const QString scene = temp.filePath("scene");
    QVERIFY(testsupport::writeFile(scene + "/BenchmarkScene.vxs", validScene().toUtf8()));
    // Far longer than the test waits.
    QVERIFY(testsupport::writeFile(scene + "/renderQueueInfo.json",
        R"({"unRendered": [{"name": "long.mp4", "width": 1920,
                                       "height": 1080, "frames": 100000, "frameRate": 30}]})"));

    QProcess launcher;
    launcher.setWorkingDirectory(install);
    // Into files, not pipes: a renderer left behind must not end merely because nobody reads
    // what it writes.
    launcher.setStandardOutputFile(QProcess::nullDevice());
    launcher.setStandardErrorFile(temp.filePath("launcher.err"));
    launcher.start(install + "/vexa_launcher", launchArguments(scene, scene));
    QVERIFY(launcher.waitForStarted());
    QList<qint64> renderer;
    QTRY_VERIFY_WITH_TIMEOUT(!(renderer = childrenOf(launcher.processId())).isEmpty(), 10000);
    QCOMPARE(renderer.size(), 1);
    // Between its fork and its exec the child is still the launcher.
    QTRY_VERIFY_WITH_TIMEOUT(
        QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(renderer.first()))
            .endsWith("/vexa_immerse"),
        10000);
    // Well into the video.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(scene + "/long.mp4").size() > 0, 20000);

    if (outright)
        launcher.kill();
    else
        launcher.terminate();
    QVERIFY(launcher.waitForFinished(10000));
    const bool gone = QTest::qWaitFor([&] { return processGone(renderer.first()); }, 10000);
    if (!gone)
        runProgram("kill", { "-KILL", QString::number(renderer.first()) }, 5000);
    QVERIFY2(gone, "the renderer outlived its launcher");
    QVERIFY(!QFileInfo::exists(install + "/render_queue_report.txt"));
}

void tst_standin::archivesRebuildIdentically()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const Run build = runProgram(QStringLiteral("bash"),
        { sourceDir + "/scene/build-archives", "--output", temp.path() }, 120000);
    QVERIFY2(build.ended && build.exitCode == 0, build.err.constData());

    const QList<std::pair<QString, QString>> archives { { "en", "BenchmarkScene" },
        { "cn", "BenchmarkScene_CN" } };
    for (const auto &[language, top] : archives) {
        const QString shipped = sourceDir + "/scene/" + language + "/BenchmarkScene.7z";
        const QByteArray bytes = testsupport::readFile(shipped);
        QVERIFY(!bytes.isEmpty() && bytes.size() < 5 * 1024 * 1024);
        QVERIFY2(testsupport::readFile(temp.filePath(language + "/BenchmarkScene.7z")) == bytes,
            qPrintable(language));

        // Exactly the scene folder with its two files.
        QProcess list;
        list.start(sevenZip, { "l", "-slt", "-ba", shipped });
        QVERIFY(list.waitForFinished(30000) && list.exitCode() == 0);
        QStringList paths;
        for (const QByteArray &line : list.readAllStandardOutput().split('\n')) {
            if (line.startsWith("Path = "))
                paths << QString::fromUtf8(line.mid(7).trimmed());
        }
        paths.sort();
        QCOMPARE(paths,
            (QStringList { top, top + "/BenchmarkScene.vxs", top + "/renderQueueInfo.json" }));
    }
    // The program folder carries the English scene.
    QCOMPARE(testsupport::readFile(QStringLiteral(VEXA_PROGRAM_DIR "/BenchmarkScene.7z")),
        testsupport::readFile(sourceDir + "/scene/en/BenchmarkScene.7z"));
}

void tst_standin::sandboxInstallation()
{
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString install = temp.filePath(awkwardName + "/Vexa Render");
    const QString registry = temp.filePath("registry store");
    const Run made = makeSandbox(install,
        { "--version", "2.9.1.0003", "--env", "cn", "--quality", "0x200", "--registry", registry });
    QVERIFY2(made.ended && made.exitCode == 0, made.err.constData());

    for (const QString program : { "vexa_launcher", "vexa_immerse" }) {
        const QFileInfo info(install + "/" + program);
        QVERIFY2(info.isFile() && info.isExecutable(), qPrintable(program));
        QCOMPARE(testsupport::readFile(info.filePath()),
            testsupport::readFile(standinDir + "/" + program));
    }
    QSettings config(install + "/config.ini", QSettings::IniFormat);
    QCOMPARE(config.value("Version/InstallerVersion").toString(), QStringLiteral("2.9.1.0003"));
    QCOMPARE(config.value("Environment/env").toString(), QStringLiteral("cn"));
    QSettings usr(install + "/usr/usr.ini", QSettings::IniFormat);
    QCOMPARE(usr.value("Render/Quality").toString(), QStringLiteral("512"));
    QVERIFY(!usr.contains("Immerse/ResolutionScale"));

    // The uninstall entry, byte for byte as Windows exports it.
    const QString path = install + "/vexa_immerse";
    QString escaped = path;
    escaped.replace("\\", "\\\\").replace("\"", "\\\"");
    const QString text = "Windows Registry Editor Version 5.00\r\n\r\n"
                         "[HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\"
                         "Uninstall\\Vexa Render]\r\n"
                         "\"DisplayName\"=\"Vexa Render\"\r\n"
                         "\"DisplayVersion\"=\"2.9.1.0003\"\r\n"
                         "\"BenchmarkPath_2.9\"=\""
        + escaped + "\"\r\n\r\n";
    const QByteArray bytes = testsupport::readFile(registry + "/HKEY_CURRENT_USER.reg");
    QByteArray expected("\xff\xfe", 2);
    expected.append(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    QCOMPARE(bytes, expected);
    // And as the benchmark's registry store reads it.
    QSettings::SettingsMap values;
    QVERIFY(regfile::parse(bytes, values));
    QCOMPARE(values.value(uninstallKey + "DisplayName").toString(), QStringLiteral("Vexa Render"));
    QCOMPARE(values.value(uninstallKey + "BenchmarkPath_2.9").toString(), path);

    // env.sh points the benchmark at that store.
    QProcess shell;
    shell.start("bash",
        { "-c", ". \"$1\" && printf %s \"$VEXA_REGISTRY_DIR\"", "bash", install + "/env.sh" });
    QVERIFY(shell.waitForFinished(10000) && shell.exitCode() == 0);
    QCOMPARE(
        QString::fromUtf8(shell.readAllStandardOutput()), QFileInfo(registry).canonicalFilePath());
}

void tst_standin::sandboxRefusesBadOptions_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::newRow("quality not a number") << QStringList { "--quality", "high" };
    QTest::newRow("environment of two words") << QStringList { "--env", "test\n[Version]" };
    QTest::newRow("version with a quote") << QStringList { "--version", "2.9\"0" };
    QTest::newRow("unknown option") << QStringList { "--colour" };
    QTest::newRow("build without the programs") << QStringList { "--build", "/nonexistent" };
}

void tst_standin::sandboxRefusesBadOptions()
{
    QFETCH(QStringList, options);
    QTemporaryDir temp;
    QVERIFY(temp.isValid());
    const QString install = temp.filePath("install");
    const Run made = makeSandbox(install, options);
    QVERIFY(made.ended);
    QVERIFY(made.exitCode != 0);
    QVERIFY2(made.err.startsWith("make-sandbox: "), made.err.constData());
    QVERIFY(!QFileInfo::exists(install + "/config.ini"));
    QVERIFY(!QFileInfo::exists(install + "/registry"));
}

QTEST_GUILESS_MAIN(tst_standin)
#include "tst_standin.moc"
