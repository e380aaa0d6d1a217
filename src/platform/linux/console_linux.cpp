#include "platform/console.h"

#include <atomic>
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

// The terminal's width stays as last asked until the terminal says it was resized: asking it
// every second of a render woke the kernel for an answer that seldom changes.
std::atomic<bool> columnsKnown { false };
int knownColumns = 0;
// The pipe a resize is told through to the event loop; the handler reads its write end, which is
// set once the pipe is made.
int resizedReadEnd = -1;
std::atomic<int> resizedWriteEnd { -1 };

void terminalResized(int)
{
    columnsKnown.store(false, std::memory_order_relaxed);
    const int saved = errno;
    const int notices = resizedWriteEnd.load(std::memory_order_relaxed);
    if (notices >= 0) {
        const char notice = 1;
        // A full pipe already holds a notice.
        [[maybe_unused]] const ssize_t written = ::write(notices, &notice, 1);
    }
    errno = saved;
}

void watchTerminalSize()
{
    struct sigaction resize = {};
    resize.sa_handler = terminalResized;
    sigemptyset(&resize.sa_mask);
    resize.sa_flags = SA_RESTART;
    sigaction(SIGWINCH, &resize, nullptr);
}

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

// The program never points its standard error elsewhere once started: asked once.
bool standardErrorIsTerminal()
{
    static const bool terminal = ::isatty(STDERR_FILENO) == 1;
    return terminal;
}

int standardErrorColumns()
{
    [[maybe_unused]] static const bool watching = (watchTerminalSize(), true);
    // Cleared before the ask: a resize during it is asked again the next time.
    if (columnsKnown.exchange(true, std::memory_order_relaxed))
        return knownColumns;
    winsize size {};
    knownColumns = ::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_col : 0;
    return knownColumns;
}

int terminalResizedNotice()
{
    static const int readEnd = [] {
        int ends[2] = { -1, -1 };
        if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        resizedReadEnd = ends[0];
        resizedWriteEnd.store(ends[1], std::memory_order_relaxed);
        // The handler, where it is not there yet.
        standardErrorColumns();
        return ends[0];
    }();
    return readEnd;
}

void takeTerminalResizedNotices()
{
    if (resizedReadEnd < 0)
        return;
    char notices[64];
    while (::read(resizedReadEnd, notices, sizeof(notices)) > 0) { }
}

} // namespace platform
