#include "platform/termination.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <csignal>

#include <windows.h>

namespace {

std::function<void(int)> *requestHandler = nullptr;
std::atomic<bool> requested { false };

// The system calls this on a thread of its own: the request is handed to the event loop, as the
// close button's click would be. The signal numbers are those of the C library.
BOOL WINAPI onConsoleEvent(DWORD event)
{
    int signal = SIGTERM;
    if (event == CTRL_C_EVENT)
        signal = SIGINT;
    else if (event == CTRL_BREAK_EVENT)
        signal = SIGBREAK;
    if (requested.exchange(true))
        return TRUE;
    QCoreApplication *application = QCoreApplication::instance();
    if (!application)
        return FALSE;
    QMetaObject::invokeMethod(
        application, [signal] { (*requestHandler)(signal); }, Qt::QueuedConnection);
    // A closed console window, a logoff or a shutdown ends the process as soon as this returns:
    // the event loop is given the time to end the renderers and the program.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::Sleep(4000);
    return TRUE;
}

} // namespace

namespace platform {

void handleTerminationRequests(std::function<void(int signal)> onRequest)
{
    if (requestHandler || !QCoreApplication::instance())
        return;
    requestHandler = new std::function<void(int)>(std::move(onRequest));
    ::SetConsoleCtrlHandler(onConsoleEvent, TRUE);
}

} // namespace platform
