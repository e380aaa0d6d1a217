/*
 * Picks two figures out of the kernel's text line by line and hands them over only once both have
 * been read.
 */
#include "platform/meminfo.h"

#include <QList>

namespace meminfo {

namespace {

bool kilobytesAsBytes(const QByteArray &rest, quint64 &bytes)
{
    const QList<QByteArray> words = rest.simplified().split(' ');
    if (words.size() != 2 || words.at(1) != "kB")
        return false;
    for (const char c : words.at(0)) {
        if (c < '0' || c > '9')
            return false;
    }
    bool ok = false;
    const quint64 kilobytes = words.at(0).toULongLong(&ok);
    // The largest count that survives the shift is 2^54 - 1; a greater one would lose its top
    // bits.
    if (!ok || kilobytes > (~quint64(0) >> 10))
        return false;
    bytes = kilobytes << 10;
    return true;
}

} // namespace

bool parse(const QByteArray &text, quint64 &totalBytes, quint64 &availableBytes)
{
    quint64 total = 0;
    quint64 available = 0;
    bool haveTotal = false;
    bool haveAvailable = false;
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon);
        // The first line that reads well wins. A malformed one leaves its flag false, so a later
        // line of the same name can still supply the value.
        if (name == "MemTotal" && !haveTotal)
            haveTotal = kilobytesAsBytes(line.mid(colon + 1), total);
        else if (name == "MemAvailable" && !haveAvailable)
            haveAvailable = kilobytesAsBytes(line.mid(colon + 1), available);
    }
    if (!haveTotal || !haveAvailable)
        return false;
    totalBytes = total;
    availableBytes = available;
    return true;
}

} // namespace meminfo
