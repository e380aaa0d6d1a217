#include "serviceconnection.h"

#include "serviceserver.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSslSocket>
#include <QTextStream>

#include <cstdio>

namespace {

const QByteArray recordPath = "/fusion-api/benchmark/renderIndex";
constexpr int maxRecordAttempts = 1000;

QByteArray reasonPhrase(int status)
{
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 303:
        return "See Other";
    case 307:
        return "Temporary Redirect";
    case 308:
        return "Permanent Redirect";
    case 405:
        return "Method Not Allowed";
    case 400:
        return "Bad Request";
    case 404:
        return "Not Found";
    case 413:
        return "Payload Too Large";
    case 500:
        return "Internal Server Error";
    case 503:
        return "Service Unavailable";
    default:
        return "Status";
    }
}

const QByteArray resultPage = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                              "<title>Vexa Benchmark results</title></head>"
                              "<body><h1>Vexa Benchmark results</h1></body></html>\n";

} // namespace

ServiceConnection::ServiceConnection(
    QSslSocket *socket, const ServiceOptions &options, ServiceServer *server)
    : QObject(server)
    , socket(socket)
    , options(options)
    , server(server)
{
    socket->setParent(this);
    socket->setLocalCertificate(options.certificate);
    socket->setPrivateKey(options.key);
    connect(socket, &QSslSocket::encrypted, this, &ServiceConnection::readRequest);
    connect(socket, &QSslSocket::readyRead, this, &ServiceConnection::readRequest);
    connect(socket, &QSslSocket::disconnected, this, &QObject::deleteLater);
    connect(socket, &QAbstractSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (this->socket->state() != QAbstractSocket::ConnectedState)
            deleteLater();
    });
    // A client that says nothing is dropped; one kept waiting on purpose stays until it leaves.
    idle.setSingleShot(true);
    connect(&idle, &QTimer::timeout, this, [this] {
        if (!answered)
            finish();
    });
    // Runs once from acceptance and is not restarted by incoming bytes: handshake and whole
    // request have to fit into 30 seconds.
    idle.start(30000);
    socket->startServerEncryption();
}

void ServiceConnection::readRequest()
{
    if (answered || !socket->isEncrypted())
        return;
    buffer += socket->readAll();
    HttpRequest request;
    switch (HttpRequest::parse(buffer, &request)) {
    case HttpRequest::Parse::Incomplete:
        return;
    case HttpRequest::Parse::Malformed:
        answer(400, "text/plain", "bad request\n");
        return;
    case HttpRequest::Parse::TooLarge:
        answer(413, "text/plain", "too large\n");
        return;
    case HttpRequest::Parse::Complete:
        break;
    }
    // With a head of 120 bytes and a Content-Length of 50, this waits until 170 bytes are there;
    // whatever follows them is ignored.
    if (buffer.size() < request.headLength + request.contentLength)
        return;
    handle(request, buffer.mid(request.headLength, int(request.contentLength)));
}

void ServiceConnection::handle(const HttpRequest &request, const QByteArray &body)
{
    answered = true;
    idle.stop();
    std::fprintf(stderr, "%s %s\n", request.method.constData(), request.target.constData());
    if (request.method == "GET" && request.target == "/result") {
        answer(200, "text/html; charset=utf-8", resultPage);
        return;
    }
    // The result page is only read; the record's address only takes posts.
    if ((request.target == "/result" && request.method != "GET")
        || (request.target == recordPath && request.method != "POST")) {
        answer(405, "text/plain", "method not allowed\n");
        return;
    }
    if (request.method != "POST" || request.target != recordPath) {
        answer(404, "text/plain", "not found\n");
        return;
    }
    if (!options.redirect.isEmpty()) {
        // A 303 answers a post the service took, as a web site sends its visitor on to the page
        // of what was posted; the other redirects send the record elsewhere.
        if (options.redirectStatus == 303)
            keepRecord(request, body);
        answer(options.redirectStatus, "text/plain", QByteArray(),
            "Location: " + options.redirect + "\r\n");
        return;
    }
    keepRecord(request, body);
    // Like the service, refuse what is not a record at all, whatever the options say.
    if (!QJsonDocument::fromJson(body).isObject()) {
        answer(200, "application/json", "{\"code\":1001,\"msg\":\"not a record\"}");
        return;
    }
    if (options.delayMs < 0)
        return; // never answers; the client gives up or the stand-in is stopped
    QTimer::singleShot(options.delayMs, this,
        [this] { answer(options.status, "application/json", options.reply); });
}

void ServiceConnection::keepRecord(const HttpRequest &request, const QByteArray &body)
{
    if (options.recordsDir.isEmpty())
        return;
    // Each file is created only where none is: another stand-in keeping records in the same
    // folder, or a file put there by hand, is never overwritten; the record takes the next number.
    const QDir folder(options.recordsDir);
    for (int attempt = 0; attempt < maxRecordAttempts; ++attempt) {
        // Numbers are padded to four digits, 7 giving record-0007, and grow wider from 10000 on.
        // Each round takes a new number, so a taken name is not tried twice.
        const QString base = folder.filePath(
            QStringLiteral("record-%1").arg(server->takeRecordNumber(), 4, 10, QLatin1Char('0')));
        QFile record(base + QStringLiteral(".json"));
        QFile head(base + QStringLiteral(".http"));
        if (!record.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (record.exists())
                continue;
            break; // not a name taken but a folder that cannot be written
        }
        if (!head.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Removes the empty file just created, so that no body file is left without the head
            // that belongs to it.
            record.remove();
            continue;
        }
        if (head.write(request.head) != request.head.size() || record.write(body) != body.size())
            std::fprintf(stderr, "vexa_service: %s was not kept whole\n", qPrintable(base));
        return;
    }
    std::fprintf(
        stderr, "vexa_service: no record could be kept in %s\n", qPrintable(options.recordsDir));
}

void ServiceConnection::answer(int status, const QByteArray &contentType, const QByteArray &body,
    const QByteArray &extraHeaders)
{
    answered = true;
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status)
        + "\r\nContent-Type: " + contentType
        + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n" + extraHeaders
        + "Connection: close\r\n\r\n" + body;
    // The head has already announced the full length: with the default ten-byte reply and cutBody
    // 4, the client is told 10 bytes and gets the first 4. Comparing both status and body tells
    // the configured reply from error answers and the result page.
    if (options.cutBody >= 0 && status == options.status && body == options.reply) {
        socket->write(response.left(response.size() - body.size() + options.cutBody));
        return; // the rest never comes; the client gives up or the stand-in is stopped
    }
    socket->write(response);
    finish();
}

void ServiceConnection::finish()
{
    // Pending bytes are still sent before the socket closes, and disconnected then deletes this
    // object. A socket already closed sends no such signal, hence the direct deleteLater.
    socket->disconnectFromHost();
    if (socket->state() == QAbstractSocket::UnconnectedState)
        deleteLater();
}
