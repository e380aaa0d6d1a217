#pragma once

#include "serviceoptions.h"

#include <QTcpServer>

// Accepts TLS connections on loopback and hands each to a connection of its own.
class ServiceServer : public QTcpServer
{
    Q_OBJECT

public:
    // Record numbers go on after the highest one already in the options' records folder.
    explicit ServiceServer(const ServiceOptions &options, QObject *parent = nullptr);

    // A number for the next record, never one used before in this run; the caller still creates
    // the record's files exclusively, and takes another number when one exists already.
    int takeRecordNumber() { return ++records; }

protected:
    void incomingConnection(qintptr socketDescriptor) override;

private:
    static constexpr int maxConnections = 32;

    ServiceOptions options;
    int records = 0;
    int open = 0;
};
