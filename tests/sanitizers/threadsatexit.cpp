// Linked into every test of the sanitizer build. Qt's threads are detached: one that Qt has
// ended (most likely the host lookup's, as the application goes) still drops its share of its
// thread data after it has said it finished, and the leak check that runs as the process ends would
// take that data, seen from no live thread, for a leak. The process waits, a little, for its other
// threads to be gone before the check runs; the check's own handler was registered before this
// one and so runs after it.
#include <cstdlib>

#include <dirent.h>
#include <unistd.h>

namespace {

int threads()
{
    DIR *tasks = ::opendir("/proc/self/task");
    if (!tasks)
        return 1;
    int count = 0;
    while (const dirent *entry = ::readdir(tasks)) {
        if (entry->d_name[0] != '.')
            ++count;
    }
    ::closedir(tasks);
    return count;
}

void waitForOtherThreads()
{
    for (int waited = 0; waited < 200 && threads() > 1; ++waited)
        ::usleep(10000);
}

[[maybe_unused]] const int registered = (std::atexit(waitForOtherThreads), 0);

} // namespace
