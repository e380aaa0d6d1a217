#include "platform/termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The handler may do almost nothing safely: it only writes the signal's number into a pipe that
// the event loop watches.
int wakeFds[2] = { -1, -1 };

void wakeEventLoop(int signal)
{
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    // A full pipe already holds a request; that one is enough.
    [[maybe_unused]] const ssize_t written = ::write(wakeFds[1], &number, 1);
    errno = savedErrno;
}

} // namespace

namespace platform {

void handleTerminationRequests(std::function<void(int signal)> onRequest)
{
    if (wakeFds[0] >= 0 || !QCoreApplication::instance())
        return;
    if (::pipe2(wakeFds, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakeFds[0] = wakeFds[1] = -1;
        return;
    }
    auto *notifier
        = new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier,
        [onRequest = std::move(onRequest), handled = false]() mutable {
            unsigned char numbers[64];
            const ssize_t count = ::read(wakeFds[0], numbers, sizeof(numbers));
            if (count <= 0 || handled)
                return;
            handled = true;
            onRequest(numbers[0]);
        });

    struct sigaction action = {};
    action.sa_handler = wakeEventLoop;
    sigemptyset(&action.sa_mask);
    // Calls that the signal interrupts go on, so that no part of the program sees it.
    action.sa_flags = SA_RESTART;
    for (const int signal : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(signal, &action, nullptr);
}

} // namespace platform
