#include "platform/linux/meminfo.h"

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
    if (!ok || kilobytes > (~quint64(0) >> 10))
        return false;
    bytes = kilobytes << 10;
    return true;
}

} // namespace

bool parse(const QByteArray &text, quint64 &totalBytes, quint64 &availableBytes, bool *estimated)
{
    // MemTotal, MemAvailable, MemFree, Buffers, Cached; the first line of each name counts.
    static const char *const names[]
        = { "MemTotal", "MemAvailable", "MemFree", "Buffers", "Cached" };
    constexpr int count = int(sizeof names / sizeof *names);
    quint64 values[count] = {};
    bool have[count] = {};
    bool seen[count] = {};
    for (const QByteArray &line : text.split('\n')) {
        const int colon = line.indexOf(':');
        if (colon < 0)
            continue;
        const QByteArray name = line.left(colon);
        for (int i = 0; i < count; ++i) {
            if (name == names[i] && !seen[i]) {
                seen[i] = true;
                have[i] = kilobytesAsBytes(line.mid(colon + 1), values[i]);
            }
        }
    }
    if (!have[0])
        return false;
    quint64 available = values[1];
    bool guessed = false;
    if (!seen[1]) {
        if (!have[2] || !have[3] || !have[4])
            return false;
        // Each is below 2^54 bytes, so the sum cannot wrap.
        available = values[2] + values[3] + values[4];
        guessed = true;
    } else if (!have[1]) {
        return false;
    }
    totalBytes = values[0];
    availableBytes = available;
    if (estimated)
        *estimated = guessed;
    return true;
}

} // namespace meminfo
