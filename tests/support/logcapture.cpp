/*
 * Registers itself with glog for as long as the object lives, and stores each message and its
 * severity at the same position of two lists. The searches read only the texts.
 */
#include "logcapture.h"

LogCapture::LogCapture()
{
    google::AddLogSink(this);
}

LogCapture::~LogCapture()
{
    google::RemoveLogSink(this);
}

void LogCapture::send(google::LogSeverity severity, const char *, const char *, int,
    const struct ::tm *, const char *message, size_t messageLen)
{
    captured.append(QString::fromUtf8(message, static_cast<int>(messageLen)));
    levels.append(severity);
}

bool LogCapture::contains(const QString &text) const
{
    for (const QString &line : captured) {
        if (line.contains(text))
            return true;
    }
    return false;
}

bool LogCapture::containsInOrder(const QStringList &texts) const
{
    int at = 0;
    for (const QString &text : texts) {
        while (at < captured.size() && !captured.at(at).contains(text))
            ++at;
        if (at == captured.size())
            return false;
        // Steps past the line just matched, so one line cannot serve two texts: looking for "a"
        // twice needs two lines with "a".
        ++at;
    }
    return true;
}
