#include "platform/boundprocess.h"

#include <QCoreApplication>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace platform {

BoundProcess::BoundProcess(QObject *parent)
    : QProcess(parent)
    , parentId(QCoreApplication::applicationPid())
{ }

void BoundProcess::setupChildProcess()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // The benchmark may have ended between the fork and the line above: then the signal never
    // comes, and the program must not start at all.
    if (::getppid() != pid_t(parentId))
        ::_exit(127);
}

} // namespace platform
