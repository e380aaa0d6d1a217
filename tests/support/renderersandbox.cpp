/*
 * Builds a renderer installation in a folder of the test's own, runs the benchmark program against
 * it, and finds or kills the processes left below a folder. make() has to succeed first, since it
 * sets the paths and the environment that the other methods of RendererSandbox use. run() gathers
 * exit state and output in a ProgramRun, which story() shortens for a failure message. The
 * testsupport functions go by the executable paths in /proc, so they also find processes that the
 * program itself started.
 */
#include "renderersandbox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <csignal>

QByteArray ProgramRun::story() const
{
    // The last lines only: a failure message holds no more than a few hundred characters.
    QList<QByteArray> lines = err.trimmed().split('\n');
    // Ten lines give mid(7), the last three; two lines give mid(0), both of them.
    lines = lines.mid(qMax(0, lines.size() - 3));
    for (QByteArray &line : lines)
        line = line.right(200);
    return QByteArray(ended ? (crashed ? "crashed: " : "ended: ") : "still running: ")
        + QByteArray::number(exitCode) + " after " + QByteArray::number(elapsedMs) + " ms\n"
        + lines.join('\n');
}

bool RendererSandbox::make(const QString &root, const Options &options, QString *error)
{
    QDir dir;
    for (const QString &folder : { root + QStringLiteral("/tmp"), root + QStringLiteral("/config"),
             root + QStringLiteral("/runtime"), root + QLatin1Char('/') + options.programFolder }) {
        if (!dir.mkpath(folder)) {
            *error = QStringLiteral("cannot make ") + folder;
            return false;
        }
    }
    QFile::setPermissions(
        root + QStringLiteral("/runtime"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Resolved only now, because canonicalFilePath() is empty for a folder that does not exist
    // yet.
    rootDir = QFileInfo(root).canonicalFilePath();
    programFolder = rootDir + QLatin1Char('/') + options.programFolder;
    // QFile::copy keeps the permissions, so the programs stay executable, but it refuses to
    // overwrite: a root can't be made twice.
    for (const QString &name : options.programFiles) {
        if (!QFile::copy(QStringLiteral(VEXA_PROGRAM_DIR "/") + name,
                programFolder + QLatin1Char('/') + name)) {
            *error = QStringLiteral("cannot copy %1 from the program folder").arg(name);
            return false;
        }
    }

    QStringList arguments { QStringLiteral(VEXA_SOURCE_DIR "/scripts/make-sandbox"),
        rootDir + QLatin1Char('/') + options.installFolder, QStringLiteral("--env"),
        options.environmentWord, QStringLiteral("--build"),
        QFileInfo(QStringLiteral(VEXA_STANDIN_DIR)).absolutePath() };
    if (options.fast)
        arguments << QStringLiteral("--fast");
    QProcess maker;
    // Merged, so that the error text below holds whatever the script printed on either stream.
    maker.setProcessChannelMode(QProcess::MergedChannels);
    maker.start(QStringLiteral("bash"), arguments);
    if (!maker.waitForFinished(120000) || maker.exitCode() != 0) {
        *error = QStringLiteral("make-sandbox failed: ") + QString::fromUtf8(maker.readAll());
        return false;
    }
    installDir = QFileInfo(rootDir + QLatin1Char('/') + options.installFolder).canonicalFilePath();

    // Whatever env.sh sets, read back by the shell itself.
    QProcess shell;
    // `set -a` exports whatever env.sh assigns, so that env lists it. The script's own output is
    // dropped to keep the list clean, and NUL separators let values contain line breaks. The path
    // goes in as $1 and needs no quoting.
    shell.start(QStringLiteral("bash"),
        { QStringLiteral("-c"), QStringLiteral("set -a; . \"$1\" >/dev/null; env -0"),
            QStringLiteral("bash"), installDir + QStringLiteral("/env.sh") });
    if (!shell.waitForFinished(10000) || shell.exitCode() != 0) {
        *error = QStringLiteral("env.sh could not be read: ")
            + QString::fromUtf8(shell.readAllStandardError());
        return false;
    }
    environment = QProcessEnvironment::systemEnvironment();
    for (const QByteArray &entry : shell.readAllStandardOutput().split('\0')) {
        // Split at the first equals sign: "A=b=c" gives A the value "b=c". The empty entry after
        // the last NUL has none and is skipped.
        const int equals = entry.indexOf('=');
        if (equals > 0)
            environment.insert(QString::fromLocal8Bit(entry.left(equals)),
                QString::fromLocal8Bit(entry.mid(equals + 1)));
    }
    // Set after the variables of env.sh, so that these values win over any it gives.
    environment.insert(QStringLiteral("TMPDIR"), tempDir());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), rootDir + QStringLiteral("/config"));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), rootDir + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), rootDir + QStringLiteral("/cache"));
    environment.insert(QStringLiteral("VEXA_INSTANCE_DIR"), rootDir + QStringLiteral("/runtime"));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), rootDir + QStringLiteral("/data"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("GLOG_alsologtostderr"), QStringLiteral("1"));
    return true;
}

ProgramRun RendererSandbox::run(const QStringList &arguments, int limitMs,
    const std::function<void(QProcess &)> &whileRunning) const
{
    ProgramRun result;
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(rootDir);
    QElapsedTimer clock;
    clock.start();
    // With runAs { "setpriv", "--reuid=1" }, setpriv is started with "--reuid=1", the program's
    // path and then the arguments.
    if (runAs.isEmpty())
        program.start(this->program(), arguments);
    else
        program.start(runAs.first(), runAs.mid(1) + QStringList { this->program() } + arguments);
    // The result keeps its defaults here: not ended, exit code -1, 0 ms.
    if (!program.waitForStarted(10000))
        return result;
    // Waits in slices of 100 ms, so that whileRunning gets its turn. The limit is checked between
    // slices, so a run can exceed it by a slice and the callback's own time.
    while (clock.elapsed() < limitMs) {
        if (program.waitForFinished(100)) {
            result.ended = true;
            break;
        }
        result.err += program.readAllStandardError();
        if (whileRunning)
            whileRunning(program);
    }
    result.elapsedMs = clock.elapsed();
    // The time is taken before this, so it leaves out the kill. Waiting again lets the exit state
    // and the last output arrive; a program killed here counts as crashed but not as ended.
    if (!result.ended) {
        program.kill();
        program.waitForFinished(10000);
    }
    result.exitCode = program.exitCode();
    result.crashed = program.exitStatus() == QProcess::CrashExit;
    result.out = program.readAllStandardOutput();
    result.err += program.readAllStandardError();
    return result;
}

// Moves the renderer to vexa_immerse.real and puts a shell script in its place. The script keeps
// its count in vexa_immerse.starts: with failing 2, the first start finds no file, writes 1 and
// runs the renderer, the second writes 2 and exits with code 3, and later ones run it again. A
// second call returns false, because rename won't replace the existing .real file.
bool RendererSandbox::failRendererStart(int failing) const
{
    const QString path = installDir + QStringLiteral("/vexa_immerse");
    if (!QFile::rename(path, path + QStringLiteral(".real")))
        return false;
    QFile door(path);
    const QByteArray script
        = QStringLiteral("#!/bin/sh\n"
                         "n=$(($(cat \"$0.starts\" 2>/dev/null || echo 0) + 1))\n"
                         "echo $n > \"$0.starts\"\n"
                         "[ $n -eq %1 ] && exit 3\n"
                         "exec \"$0.real\" \"$@\"\n")
              .arg(failing)
              .toUtf8();
    // Flushing here makes a failed write show in the result, and the script must be executable to
    // be started in the renderer's place.
    return door.open(QIODevice::WriteOnly) && door.write(script) == script.size() && door.flush()
        && door.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

namespace testsupport {

QList<qint64> processesBelow(const QString &folder, const QString &name)
{
    QList<qint64> found;
    // The closing slash keeps /tmp/a from matching /tmp/ab.
    const QString prefix = QFileInfo(folder).canonicalFilePath() + QLatin1Char('/');
    // A folder that doesn't exist leaves just "/", which would match every process, and
    // killProcessesBelow() would then kill them.
    if (prefix.size() < 2)
        return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        // /proc also holds folders that aren't processes, such as sys; only numeric names are
        // process ids.
        bool isNumber = false;
        const qint64 pid = entry.toLongLong(&isNumber);
        if (!isNumber)
            continue;
        // A process that has ended but not been waited for has no executable any more.
        const QString executable = QFile::symLinkTarget(QStringLiteral("/proc/%1/exe").arg(entry));
        if (executable.startsWith(prefix)
            && (name.isEmpty() || QFileInfo(executable).fileName() == name))
            found.append(pid);
    }
    return found;
}

QList<qint64> processesLeftBelow(const QString &folder, int most)
{
    QList<qint64> left;
    // Each call scans again and stores the result in left, so the list returned is that of the
    // last scan.
    const auto fewEnough = [&] { return (left = processesBelow(folder)).size() <= most; };
    // Gone in time or not, the caller judges what is left.
    static_cast<void>(fewEnough() || QTest::qWaitFor(fewEnough, 5000));
    return left;
}

bool killProcessesBelow(const QString &folder)
{
    // The result of kill is ignored, since a process may end by itself after the scan; the new
    // scan below decides.
    for (const qint64 pid : processesBelow(folder))
        ::kill(pid_t(pid), SIGKILL);
    return processesLeftBelow(folder).isEmpty();
}

} // namespace testsupport
