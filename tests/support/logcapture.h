#pragma once

#include <glog/logging.h>

#include <QStringList>

// Collects the program's log lines while it lives, so that a test can look for them.
class LogCapture : public google::LogSink
{
public:
    LogCapture();
    ~LogCapture() override;

    void send(google::LogSeverity severity, const char *fullFilename, const char *baseFilename,
        int line, const struct ::tm *tmTime, const char *message, size_t messageLen) override;

    QStringList lines() const { return captured; }
    // The severity of each line, in the order of lines().
    QList<google::LogSeverity> severities() const { return levels; }
    bool contains(const QString &text) const; // some line holds the text
    // Lines holding each of the texts, one after the other in this order.
    bool containsInOrder(const QStringList &texts) const;
    void clear()
    {
        captured.clear();
        levels.clear();
    }

private:
    QStringList captured;
    QList<google::LogSeverity> levels;
};
