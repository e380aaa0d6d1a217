#include "probe/displaysystemrelatedinfo.h"

#include "platform/boundprocess.h"
#include "probe/commandoutput.h"

#include <glog/logging.h>

#include <QStandardPaths>
#include <QTimer>

#include <utility>

namespace {

const char *const powerShellName = "powershell.exe";
const char *const powerShellFallback
    = "C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe";
constexpr int startTimeoutMs = 30000;

} // namespace

displaysystemrelatedinfo *displaysystemrelatedinfo::instance()
{
    static displaysystemrelatedinfo *const probe = new displaysystemrelatedinfo;
    return probe;
}

QString displaysystemrelatedinfo::executeProgram(
    QStringList arguments, QString program, int timeLimitMs)
{
    return executeProgram(
        std::move(arguments), std::move(program), timeLimitMs, platform::noNativeHandle);
}

QString displaysystemrelatedinfo::executeProgram(
    QStringList arguments, QString program, int timeLimitMs, platform::NativeHandle keptHandle)
{
    const QString requestedProgram = program;
    if (program == QLatin1String(powerShellName)) {
        const QString found = QStandardPaths::findExecutable(program);
        if (found.isEmpty()) {
            program = QString::fromLatin1(powerShellFallback);
            LOG(INFO) << "Not Found Try: " << program.toStdString();
        } else {
            program = found;
        }
    }
    LOG(INFO) << "Excuting Program: " << program.toStdString();

    // A program still running when this returns is killed by the process object's destructor,
    // which waits for its end; that end reaches the slots and is logged like any other. It dies
    // with the benchmark too, however the benchmark ends.
    platform::BoundProcess process;
    process.setProgram(program);
    process.keepHandle(keptHandle);
    process.setArguments(arguments);
    connect(&process, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
        &displaysystemrelatedinfo::handleProcessFinished, Qt::DirectConnection);
    connect(&process, &QProcess::stateChanged, this, &displaysystemrelatedinfo::handleStateChanged,
        Qt::DirectConnection);

    // The limit belongs to this invocation alone: the timer dies with it, so a limit that runs
    // out after the program ended can never end a later invocation's wait.
    QTimer limit;
    limit.setSingleShot(true);
    if (timeLimitMs >= 0) {
        connect(&limit, &QTimer::timeout, this, [this, requestedProgram, timeLimitMs] {
            LOG(INFO) << requestedProgram.toStdString() << " exceeded " << timeLimitMs / 1000
                      << "s, kill the process";
            loop.quit();
        });
        // A coarse timer may fire up to 5% early; a limit is a promise of at least that long.
        limit.setTimerType(Qt::PreciseTimer);
        limit.start(timeLimitMs);
    }

    process.start(QIODevice::ReadWrite);
    if (!process.waitForStarted(startTimeoutMs)) {
        LOG(INFO) << "Failed to start process. Error: " << process.errorString().toStdString();
        return QString();
    }
    // A quit that came before the loop runs would be lost, so only wait for a program that is
    // still known to run.
    if (process.state() == QProcess::Running)
        loop.exec();
    limit.stop();

    // A program that is still running (the wait was cut short) reads as exit code 0.
    const int exitCode = process.state() == QProcess::NotRunning ? process.exitCode() : 0;
    if (exitCode != 0) {
        LOG(INFO) << "PowerShell command failed with exit code: " << exitCode;
        return QString();
    }
    const QString output = commandoutput::decode(process.readAllStandardOutput());
    LOG(INFO) << "Standard Output " << output.toStdString();
    const QString error = commandoutput::decode(process.readAllStandardError());
    LOG(WARNING) << "Standard Error " << error.toStdString();
    return output;
}

void displaysystemrelatedinfo::quitLoop()
{
    loop.quit();
}

void displaysystemrelatedinfo::handleStateChanged(QProcess::ProcessState state)
{
    LOG(INFO) << "stateChange: " << static_cast<int>(state);
    if (state == QProcess::NotRunning) {
        loop.quit();
        LOG(INFO) << "Process not running, exit";
    }
}

void displaysystemrelatedinfo::handleProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    LOG(INFO) << "handleProcessFinished " << exitCode << " " << static_cast<int>(exitStatus);
    loop.quit();
}
