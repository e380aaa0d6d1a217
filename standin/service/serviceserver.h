#pragma once

#include "serviceoptions.h"

#include <QTcpServer>

// Accepts TLS connections on loopback and hands each to a connection of its own.
class ServiceServer : public QTcpServer
{
    Q_OBJECT

public:
    explicit ServiceServer(const ServiceOptions &options, QObject *parent = nullptr);

    // The number the next kept record gets.
    int takeRecordNumber() { return ++records; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    static constexpr int maxConnections = 32;

    ServiceOptions options;
    int records = 0;
    int open = 0;
};
