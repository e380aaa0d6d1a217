#include "serviceserver.h"

#include "serviceconnection.h"

#include <QSslSocket>

ServiceServer::ServiceServer(const ServiceOptions &options, QObject *parent)
    : QTcpServer(parent)
    , options(options)
{ }

void ServiceServer::incomingConnection(qintptr socketDescriptor)
{
    auto *socket = new QSslSocket(this);
    if (open >= maxConnections || !socket->setSocketDescriptor(socketDescriptor)) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    ++open;
    auto *connection = new ServiceConnection(socket, options, this);
    connect(connection, &QObject::destroyed, this, [this] { --open; });
}
