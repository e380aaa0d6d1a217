#pragma once

#include "results/servicetransport.h"

#include <QObject>

// The network module's one object: Qt's network access over TLS with the system's trusted roots.
class HttpsTransport : public QObject, public ServiceTransport
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID ServiceTransport_iid)
    Q_INTERFACES(ServiceTransport)

public:
    void post(ServiceExchange &exchange) override;
};
