#pragma once

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <functional>

// How one start of the built program ended, with what it printed.
struct ProgramRun
{
    bool ended = false; // by itself, within the time the test allowed
    bool crashed = false;
    int exitCode = -1;
    qint64 elapsedMs = 0;
    QByteArray out;
    QByteArray err;

    bool endedWith(int code) const { return ended && !crashed && exitCode == code; }
    // How it ended and the last of its error stream, short enough for a failure message.
    QByteArray story() const;
};

// A renderer installation made by the sandbox installer (scripts/make-sandbox) below a folder of
// the test's own, beside a copy of the program folder as it ships (the program, its network
// module, the extractor pair, the scene archive) and the temporary, settings and runtime folders
// of a user. The program is copied rather than linked: it finds the extractor and the archive
// beside its own executable, so a folder that lacks one of them must hold a program of its own.
class RendererSandbox
{
public:
    struct Options
    {
        QString installFolder = QStringLiteral("install"); // below the root
        QString programFolder = QStringLiteral("program"); // below the root
        // Files copied from the build's program folder.
        QStringList programFiles { QStringLiteral("VexaBenchmark"),
            QStringLiteral("libvexa_transport.so"), QStringLiteral("7z"), QStringLiteral("7z.so"),
            QStringLiteral("BenchmarkScene.7z") };
        bool fast = true; // the renderer at its fast setting
        QString environmentWord = QStringLiteral("test");
    };

    // False, with the reason in error, when the sandbox could not be made.
    bool make(const QString &root, const Options &options, QString *error);

    QString root() const { return rootDir; }
    QString installPath() const { return installDir; }
    QString programDir() const { return programFolder; }
    QString program() const { return programFolder + QStringLiteral("/VexaBenchmark"); }
    QString tempDir() const { return rootDir + QStringLiteral("/tmp"); }
    QString cacheDir() const { return rootDir + QStringLiteral("/cache"); }
    // The current user's hive of the registry store the installer wrote.
    QString userHivePath() const
    {
        return environment.value(QStringLiteral("VEXA_REGISTRY_DIR"))
            + QStringLiteral("/HKEY_CURRENT_USER.reg");
    }

    // The run's environment: the installer's variables, the user's folders inside the sandbox,
    // no screen (a failed headless run then tells its reason on the error stream and ends), and
    // the program's log lines on its error stream too.
    QProcessEnvironment environment;
    // A program and its arguments through which the benchmark is started, such as setpriv to
    // run it as another user; empty to start it directly.
    QStringList runAs;

    // Starts the program with the environment and waits up to limitMs for it to end, calling
    // whileRunning every tenth of a second meanwhile; a program still running then is killed.
    ProgramRun run(const QStringList &arguments, int limitMs,
        const std::function<void(QProcess &)> &whileRunning = {}) const;

    // Puts the installation's renderer behind a door that counts its starts and makes the one
    // given fail, so that a run of several renders fails part way; false when it could not.
    bool failRendererStart(int failing) const;

private:
    QString rootDir;
    QString installDir;
    QString programFolder;
};

namespace testsupport {

// Processes whose executable lies below folder (and has this file name, when one is given):
// what a run left behind.
QList<qint64> processesBelow(const QString &folder, const QString &name = QString());
// Those processes once no more than `most` of them are left, or after five seconds: what stays
// of a run whose processes are on their way out.
QList<qint64> processesLeftBelow(const QString &folder, int most = 0);
// Kills those processes and waits a little for them to go; true when none is left.
bool killProcessesBelow(const QString &folder);

} // namespace testsupport
