#pragma once

#include "results/servicetransport.h"

#include <QObject>

// The network module's one object: the record posted over HTTP/1.1 of its own on Qt's TLS socket,
// trusting the system's roots, so that every byte of the answer counts against its limits.
class HttpsTransport : public QObject, public ServiceTransport
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ServiceTransport_iid)
    Q_INTERFACES(ServiceTransport)

public:
    void post(ServiceExchange &exchange) override;
};
