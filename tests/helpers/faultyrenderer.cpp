// Stands in for the renderer where a test needs a render that goes wrong part way. It accepts
// the renderer's arguments, renders nothing, and does what FAULTY_RENDERER says:
//   abort-after-ms=N   works for N ms, then crashes (SIGABRT) without a report
//   hang               never finishes; it gives up after ten minutes, so that a test which failed
//                      to end it leaves nothing behind for long
//   escape             hangs as above, with a copy of itself that leaves the launcher's care and
//                      outlives the launcher, as a renderer that detaches from it would
#include <QByteArray>
#include <QThread>

#include <cstdlib>
#include <unistd.h>

int main()
{
    const QByteArray mode = qgetenv("FAULTY_RENDERER");
    if (mode.startsWith("abort-after-ms=")) {
        QThread::msleep(mode.mid(15).toULong());
        std::abort();
    }
    if (mode == "escape" && fork() == 0)
        setsid();
    if (mode == "hang" || mode == "escape") {
        QThread::sleep(600);
        return 1;
    }
    return 2;
}
