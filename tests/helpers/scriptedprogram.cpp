// A program that behaves as its arguments say, so that tests can run a real child process:
//   --stdout TEXT      write TEXT to standard output (repeatable, in order)
//   --stdout-hex HEX   write the bytes HEX to standard output
//   --stderr TEXT      write TEXT to standard error
//   --repeat N         write the standard-output bytes N times
//   --sleep-ms N       then sleep N milliseconds
//   --exit N           then exit with code N
//   --abort            then end by SIGABRT
#include <QByteArray>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char **argv)
{
    QByteArray out;
    QByteArray err;
    long repeat = 1;
    long sleepMs = 0;
    int exitCode = 0;
    bool abortAtEnd = false;
    for (int i = 1; i < argc; ++i) {
        const char *option = argv[i];
        const char *value = i + 1 < argc ? argv[i + 1] : "";
        if (std::strcmp(option, "--abort") == 0) {
            abortAtEnd = true;
            continue;
        }
        ++i;
        if (std::strcmp(option, "--stdout") == 0)
            out += value;
        else if (std::strcmp(option, "--stdout-hex") == 0)
            out += QByteArray::fromHex(value);
        else if (std::strcmp(option, "--stderr") == 0)
            err += value;
        else if (std::strcmp(option, "--repeat") == 0)
            repeat = std::strtol(value, nullptr, 10);
        else if (std::strcmp(option, "--sleep-ms") == 0)
            sleepMs = std::strtol(value, nullptr, 10);
        else if (std::strcmp(option, "--exit") == 0)
            exitCode = static_cast<int>(std::strtol(value, nullptr, 10));
        else
            return 99;
    }
    for (long n = 0; n < repeat; ++n)
        std::fwrite(out.constData(), 1, static_cast<size_t>(out.size()), stdout);
    std::fwrite(err.constData(), 1, static_cast<size_t>(err.size()), stderr);
    std::fflush(stdout);
    std::fflush(stderr);
    if (sleepMs > 0)
        QThread::msleep(static_cast<unsigned long>(sleepMs));
    if (abortAtEnd)
        std::abort();
    return exitCode;
}
