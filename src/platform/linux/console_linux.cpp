#include "platform/console.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

// A program started from a terminal or a pipe already writes its standard output there: that is
// the console. Only a process whose standard output was closed by its starter has none.
namespace {

bool outputWasClosed = false;
unsigned long consoleError = 0;

// A reader of the standard output that has gone makes the write fail, which the program notes,
// instead of ending the program in the middle of a run. A handler, unlike an ignored signal,
// is not handed on to the programs the benchmark starts.
void readerGone(int) { }

bool isClosed(int fd)
{
    return fcntl(fd, F_GETFD) == -1 && errno == EBADF;
}

} // namespace

namespace platform {

void prepareStandardStreams()
{
    struct sigaction pipeSignal = {};
    pipeSignal.sa_handler = readerGone;
    sigemptyset(&pipeSignal.sa_mask);
    pipeSignal.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &pipeSignal, nullptr);
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (!isClosed(fd))
            continue;
        if (fd == STDOUT_FILENO)
            outputWasClosed = true;
        const int null = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            dup2(null, fd);
            close(null);
        }
    }
}

bool attachParentConsole()
{
    if (!outputWasClosed)
        return true;
    consoleError = EBADF;
    return false;
}

unsigned long lastConsoleError()
{
    return consoleError;
}

// Nothing can be shown: the lines go to the null device that took the closed stream's place.
void allocConsole(const QString &) { }

// A console shows each line as it is printed; a pipe would otherwise hold them back.
void reopenStandardOutputOnConsole()
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
}

void freeConsole() { }

bool standardErrorIsTerminal()
{
    return ::isatty(STDERR_FILENO) == 1;
}

int standardErrorColumns()
{
    winsize size {};
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) != 0)
        return 0;
    return size.ws_col;
}

} // namespace platform
