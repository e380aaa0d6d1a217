#include "platform/boundprocess.h"

#include <QCoreApplication>

#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

// The kernel ties the child to the benchmark by itself (below): no object is needed.
struct BoundProcess::Tie
{ };

BoundProcess::BoundProcess(QObject *parent)
    : QProcess(parent)
    , parentId(QCoreApplication::applicationPid())
{ }

BoundProcess::~BoundProcess() = default;

void BoundProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The benchmark may have ended between the fork and the line above: then the signal never
    // comes, and the program must not start at all.
    if (::getppid() != pid_t(parentId))
        ::_exit(127);
    // Only in the child: the benchmark's own descriptor stays closed to every other program.
    if (kept != noNativeHandle && ::fcntl(static_cast<int>(kept), F_SETFD, 0) != 0)
        ::_exit(127);
}

} // namespace platform
