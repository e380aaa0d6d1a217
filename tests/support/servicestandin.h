#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// The service stand-in started by a test on loopback; stopped when the object goes.
class ServiceStandin
{
public:
    ServiceStandin() = default;
    ServiceStandin(const ServiceStandin &) = delete;
    ServiceStandin &operator=(const ServiceStandin &) = delete;
    ~ServiceStandin() { stop(); }

    // Starts it with a certificate and key, keeping records in recordsDir, with further options
    // such as "--status", "500"; true once it has told its port.
    bool start(const QString &certificate, const QString &key, const QString &recordsDir,
        const QStringList &options = {});
    void stop();

    quint16 port() const { return listening; }
    // "localhost:<port>", the form the host settings take.
    QString host() const;
    QString errorText() const { return error; }

private:
    QProcess process;
    quint16 listening = 0;
    QString error;
};
