/*
 * Numbers the records and limits the open connections of the service. The constructor sets the
 * record counter from the files on disk, and each accepted socket gets a ServiceConnection that
 * lives as a child of the server.
 */
#include "serviceserver.h"

#include "serviceconnection.h"

#include <QDir>
#include <QRegularExpression>
#include <QSslSocket>

ServiceServer::ServiceServer(const ServiceOptions &options, QObject *parent)
    : QTcpServer(parent)
    , options(options)
{
    if (options.recordsDir.isEmpty())
        return;
    // Nine digits at most keep the number within an int; record-0012.http alone makes the next
    // record 13.
    static const QRegularExpression recordName(
        QStringLiteral("^record-([0-9]{1,9})\\.(json|http)$"));
    const QStringList names = QDir(options.recordsDir).entryList(QDir::Files);
    for (const QString &name : names) {
        const QRegularExpressionMatch match = recordName.match(name);
        if (match.hasMatch())
            records = qMax(records, match.captured(1).toInt());
    }
}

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
    // Gives the place back when the connection deletes itself.
    connect(connection, &QObject::destroyed, this, [this] { --open; });
}
