// The first process of a test's own PID namespace: starts the test, passes on the signals that
// ask it to end, reaps every process that the namespace's orphans leave to it, and ends with the
// test's status; what is still running then ends with the namespace. A test that were itself the
// first process would neither get the default end of a SIGTERM nor collect the renderers its runs
// leave behind, and a renderer that lingers as a zombie still counts as running for the next run.
//
// usage: namespaceinit PROGRAM [ARGUMENTS...]
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile sig_atomic_t child = 0;

void passOn(int signalNumber)
{
    if (child > 0)
        ::kill(child, signalNumber);
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: namespaceinit PROGRAM [ARGUMENTS...]\n");
        return 2;
    }
    // Blocked until the handlers are in place, so that a signal sent at once is not lost.
    sigset_t ending;
    sigemptyset(&ending);
    for (const int s : { SIGTERM, SIGINT, SIGHUP, SIGQUIT })
        sigaddset(&ending, s);
    sigprocmask(SIG_BLOCK, &ending, nullptr);

    const pid_t started = ::fork();
    if (started < 0) {
        std::perror("namespaceinit: fork");
        return 2;
    }
    if (started == 0) {
        sigprocmask(SIG_UNBLOCK, &ending, nullptr);
        ::execvp(argv[1], argv + 1);
        std::fprintf(stderr, "namespaceinit: %s: %s\n", argv[1], std::strerror(errno));
        _exit(127);
    }
    child = started;
    struct sigaction action = {};
    action.sa_handler = passOn;
    sigemptyset(&action.sa_mask);
    for (const int s : { SIGTERM, SIGINT, SIGHUP, SIGQUIT })
        sigaction(s, &action, nullptr);
    sigprocmask(SIG_UNBLOCK, &ending, nullptr);

    int status = 0;
    for (;;) {
        int reaped = 0;
        const pid_t pid = ::waitpid(-1, &reaped, 0);
        if (pid < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        if (pid == started) {
            status = reaped;
            break;
        }
    }
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 2;
}
