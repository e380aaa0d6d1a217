/*
 * Flushes after each write, so that a failure shows in the call that meets it, and sorts standard
 * output's failures into two states kept for the whole process: a gone reader, which silences
 * later writes, and a first error, which lost reports.
 */
#include "base/standardoutput.h"

#include <cerrno>
#include <cstring>

namespace {

bool readerGone = false;
int lostError = 0;

// Keeps the first reason: the later losses follow from it.
void note(int error)
{
    if (error == EPIPE)
        readerGone = true;
    else if (lostError == 0)
        lostError = error != 0 ? error : EIO;
}

} // namespace

namespace standardoutput {

void write(std::FILE *stream, const QByteArray &bytes)
{
    if (stream != stdout) {
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        std::fflush(stream);
        return;
    }
    if (readerGone)
        return;
    // Cleared so that an older error is not taken for this write's reason; note turns a remaining
    // 0 into EIO.
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) != size_t(bytes.size())) {
        note(errno);
        std::clearerr(stdout);
    }
    errno = 0;
    if (std::fflush(stdout) != 0) {
        note(errno);
        std::clearerr(stdout);
    }
}

bool lost(QString *why)
{
    // Zero bytes cannot come up short, so this only flushes what is still buffered and notes its
    // loss.
    write(stdout, QByteArray());
    if (lostError == 0)
        return false;
    if (why)
        *why = QString::fromLocal8Bit(std::strerror(lostError));
    return true;
}

} // namespace standardoutput
