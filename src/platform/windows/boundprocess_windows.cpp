#include "platform/boundprocess.h"

#include "platform/windows/winhandle.h"

#include <QCoreApplication>

namespace platform {

// A job that ends every process in it when its last handle closes: when this object goes, or
// the benchmark ends in any way, even killed outright. What the program starts in turn is in
// the job too, so no renderer outlives the benchmark's window.
struct BoundProcess::Tie
{
    WinHandle job;
};

namespace {

HANDLE killingJob()
{
    HANDLE job = ::CreateJobObjectW(nullptr, nullptr);
    if (!job)
        return nullptr;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!::SetInformationJobObject(
            job, JobObjectExtendedLimitInformation, &limits, sizeof(limits))) {
        ::CloseHandle(job);
        return nullptr;
    }
    return job;
}

} // namespace

BoundProcess::BoundProcess(QObject *parent)
    : QProcess(parent)
    , parentId(QCoreApplication::applicationPid())
    , tie(std::make_unique<Tie>())
{
    // The program is made suspended, put into the job, and only then let run: nothing it starts
    // can escape the job before it is in.
    setCreateProcessArgumentsModifier(
        [](QProcess::CreateProcessArguments *arguments) { arguments->flags |= CREATE_SUSPENDED; });
    connect(this, &QProcess::stateChanged, this, [this](QProcess::ProcessState state) {
        if (state != QProcess::Running)
            return;
        // Only the process information that the process object keeps names the first thread.
        QT_WARNING_PUSH
        QT_WARNING_DISABLE_DEPRECATED
        const _PROCESS_INFORMATION *started = pid();
        QT_WARNING_POP
        if (!started)
            return;
        tie->job.reset(killingJob());
        if (tie->job)
            ::AssignProcessToJobObject(tie->job.get(), started->hProcess);
        ::ResumeThread(started->hThread);
    });
}

// The process object kills the program first; closing the job then ends whatever it started.
BoundProcess::~BoundProcess()
{
    if (state() != QProcess::NotRunning) {
        kill();
        waitForFinished();
    }
}

// Windows makes the program itself; nothing runs in the new process before it.
void BoundProcess::setupChildProcess() { }

} // namespace platform
