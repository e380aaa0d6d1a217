// The renderer's launcher: starts vexa_immerse from its own folder on the scene it is given,
// waits for it and ends with it. The renderer never outlives the launcher: it is told to die
// with it, even when the launcher is killed outright.
//
//   vexa_launcher -startOption=1 -startFile=<scene file> -renderOutputDir=<folder>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Shared between main and the signal handler, hence the type; 0 means no child is known yet.
volatile sig_atomic_t childPid = 0;
volatile sig_atomic_t pendingSignal = 0;

// Before the child's pid is known the signal is only noted, and main sends it on after the fork. A
// later one replaces an earlier one.
void passOn(int signal)
{
    if (childPid > 0)
        kill(childPid, signal);
    else
        pendingSignal = signal;
}

bool startsWith(const char *text, const char *prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

int usage(const char *why)
{
    std::fprintf(stderr,
        "vexa_launcher: %s\n"
        "usage: vexa_launcher -startOption=1 -startFile=<scene file> "
        "-renderOutputDir=<folder>\n",
        why);
    return 2;
}

std::string ownFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return {};
        // readlink cuts a long path without an error and adds no terminator, so a result that
        // fills the buffer may be incomplete and is read again into one twice the size, up to 2
        // MiB.
        if (std::size_t(n) < buffer.size()) {
            const std::string path(buffer.data(), std::size_t(n));
            return path.substr(0, path.rfind('/'));
        }
        if (buffer.size() > (1u << 20))
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

} // namespace

int main(int argc, char *argv[])
{
    bool option = false, scene = false, output = false;
    for (int i = 1; i < argc; ++i) {
        // Index 11 is the first character after "-startFile=" and 17 the first after
        // "-renderOutputDir=", so an empty value is refused as an unknown argument.
        if (std::strcmp(argv[i], "-startOption=1") == 0)
            option = true;
        else if (startsWith(argv[i], "-startFile=") && argv[i][11])
            scene = true;
        else if (startsWith(argv[i], "-renderOutputDir=") && argv[i][17])
            output = true;
        else
            return usage((std::string("unknown argument ") + argv[i]).c_str());
    }
    if (!option || !scene || !output)
        return usage("-startOption=1, a scene file and an output folder are needed");

    const std::string folder = ownFolder();
    if (folder.empty())
        return usage("cannot find the launcher's own folder");
    const std::string renderer = folder + "/vexa_immerse";
    if (access(renderer.c_str(), X_OK) != 0) {
        std::fprintf(
            stderr, "vexa_launcher: cannot run %s: %s\n", renderer.c_str(), std::strerror(errno));
        return 127;
    }

    // The pointers lead into renderer and argv, which must stay unchanged until execv; the list
    // ends with a null pointer.
    std::vector<char *> args;
    args.push_back(const_cast<char *>(renderer.c_str()));
    for (int i = 1; i < argc; ++i)
        args.push_back(argv[i]);
    args.push_back(nullptr);

    // Set before the fork, so a stop during the start does not end the launcher. No SA_RESTART is
    // given, so a signal can interrupt waitpid below.
    struct sigaction forward = {};
    forward.sa_handler = passOn;
    sigemptyset(&forward.sa_mask);
    for (int s : { SIGTERM, SIGINT, SIGHUP, SIGQUIT })
        sigaction(s, &forward, nullptr);

    // Taken before the fork: a child whose launcher died before the prctl call sees another parent
    // pid.
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        std::fprintf(
            stderr, "vexa_launcher: cannot start the renderer: %s\n", std::strerror(errno));
        return 127;
    }
    if (pid == 0) {
        // Die with the launcher; and if it is already gone, do not start at all.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        struct sigaction plain = {};
        plain.sa_handler = SIG_DFL;
        for (int s : { SIGTERM, SIGINT, SIGHUP, SIGQUIT })
            sigaction(s, &plain, nullptr);
        execv(renderer.c_str(), args.data());
        std::fprintf(
            stderr, "vexa_launcher: cannot run %s: %s\n", renderer.c_str(), std::strerror(errno));
        // _exit leaves out the exit handlers and stream buffers copied from the launcher.
        _exit(127);
    }
    // Must come before pendingSignal is read: a signal arriving in between then goes straight to
    // the child instead of being noted too late.
    childPid = pid;
    // A stop asked for while the renderer was being started still reaches it.
    if (pendingSignal)
        kill(pid, pendingSignal);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            std::fprintf(stderr, "vexa_launcher: lost the renderer: %s\n", std::strerror(errno));
            return 1;
        }
    }
    // The renderer's exit code is passed on. Death by a signal becomes 128 plus its number, as
    // shells report it: SIGKILL, 9, gives 137.
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}
