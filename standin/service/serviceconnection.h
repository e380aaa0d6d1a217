/*
 * Declares the life of one client connection, from the handshake to the close, driven by socket
 * and timer signals rather than by calls from outside.
 */
#pragma once

#include "httprequest.h"
#include "serviceoptions.h"

#include <QObject>
#include <QTimer>

class QSslSocket;
class ServiceServer;

// One client: reads one request, answers it as the options say, and closes.
class ServiceConnection : public QObject
{
    Q_OBJECT

public:
    ServiceConnection(QSslSocket *socket, const ServiceOptions &options, ServiceServer *server);

private:
    void readRequest();
    void handle(const HttpRequest &request, const QByteArray &body);
    void keepRecord(const HttpRequest &request, const QByteArray &body);
    void answer(int status, const QByteArray &contentType, const QByteArray &body,
        const QByteArray &extraHeaders = QByteArray());
    void finish();

    QSslSocket *socket;
    // Refers to the server's own copy, which its connections share.
    const ServiceOptions &options;
    ServiceServer *server;
    QByteArray buffer;
    QTimer idle;
    bool answered = false;
};
