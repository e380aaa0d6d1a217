// The benchmark service on loopback: "vexa_service --port 0 --cert C --key K --records DIR"
// prints the port it listens on and keeps every posted record in DIR.
#include "serviceoptions.h"
#include "serviceserver.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QSslSocket>

#include <cstdio>

namespace {

// An unreadable file and one above the limit both come back as empty bytes, which the PEM parsing
// in main turns into no certificate or a null key.
QByteArray readSmallFile(const QString &path, qint64 limit)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > limit)
        return QByteArray();
    return file.readAll();
}

// Gives main its exit status and writes to stderr, which keeps messages apart from the port number
// on stdout.
int fail(const char *message)
{
    std::fprintf(stderr, "vexa_service: %s\n", message);
    return 2;
}

} // namespace

// Checks the options one after another and listens only when all have passed, so a bad value ends
// the process before a port is printed.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Benchmark service stand-in"));
    parser.addHelpOption();
    // The numeric defaults are strings that go through the same checks as given values, so an
    // option left out needs no case of its own.
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port, 0 to pick one."),
        QStringLiteral("port"), QStringLiteral("0"));
    const QCommandLineOption cert(QStringLiteral("cert"),
        QStringLiteral("Server certificate (PEM)."), QStringLiteral("file"));
    const QCommandLineOption key(
        QStringLiteral("key"), QStringLiteral("Server key (PEM)."), QStringLiteral("file"));
    const QCommandLineOption records(QStringLiteral("records"),
        QStringLiteral("Folder that keeps every record received."), QStringLiteral("dir"));
    const QCommandLineOption reply(
        QStringLiteral("reply"), QStringLiteral("Answer body."), QStringLiteral("text"));
    const QCommandLineOption replyFile(QStringLiteral("reply-file"),
        QStringLiteral("Answer body from a file."), QStringLiteral("file"));
    const QCommandLineOption status(QStringLiteral("status"), QStringLiteral("Answer status."),
        QStringLiteral("code"), QStringLiteral("200"));
    const QCommandLineOption delay(QStringLiteral("delay-ms"),
        QStringLiteral("Wait before answering; -1 never answers."), QStringLiteral("ms"),
        QStringLiteral("0"));
    const QCommandLineOption redirect(QStringLiteral("redirect"),
        QStringLiteral("Answer posts with a redirect to this URL."), QStringLiteral("url"));
    const QCommandLineOption redirectStatus(QStringLiteral("redirect-status"),
        QStringLiteral("The redirect's status: 301, 302, 303, 307 or 308."), QStringLiteral("code"),
        QStringLiteral("307"));
    const QCommandLineOption cutBody(QStringLiteral("cut-body"),
        QStringLiteral("Send only this many bytes of the answer's body, "
                       "then stall."),
        QStringLiteral("bytes"), QStringLiteral("-1"));
    parser.addOptions({ port, cert, key, records, reply, replyFile, status, delay, redirect,
        redirectStatus, cutBody });
    // Ends the process by itself for --help and for an unknown option.
    parser.process(app);

    ServiceOptions options;
    const qint64 maxPemBytes = 1024 * 1024;
    const QList<QSslCertificate> chain
        = QSslCertificate::fromData(readSmallFile(parser.value(cert), maxPemBytes), QSsl::Pem);
    if (chain.isEmpty())
        return fail("--cert names no PEM certificate");
    // Only the first certificate is used, so the server's own must come before any others in the
    // file.
    options.certificate = chain.first();
    const QByteArray keyPem = readSmallFile(parser.value(key), maxPemBytes);
    // QSslKey has to be told the algorithm and is null when the PEM does not match it, so EC is
    // tried first and then RSA.
    for (QSsl::KeyAlgorithm algorithm : { QSsl::Ec, QSsl::Rsa }) {
        options.key = QSslKey(keyPem, algorithm, QSsl::Pem);
        if (!options.key.isNull())
            break;
    }
    if (options.key.isNull())
        return fail("--key names no PEM private key");
    options.recordsDir = parser.value(records);
    // Without --records the name is empty and no folder is made; mkpath also succeeds for a folder
    // that exists.
    if (!options.recordsDir.isEmpty() && !QDir().mkpath(options.recordsDir))
        return fail("cannot make the --records folder");
    if (parser.isSet(reply))
        options.reply = parser.value(reply).toUtf8();
    // Read after --reply, so the file wins when both are given.
    if (parser.isSet(replyFile))
        options.reply = readSmallFile(parser.value(replyFile), 16 * 1024 * 1024);
    // Each conversion sets ok anew, so it must be tested before the next one.
    bool ok = false;
    options.status = parser.value(status).toInt(&ok);
    if (!ok || options.status < 100 || options.status > 599)
        return fail("--status takes an HTTP status code");
    options.delayMs = parser.value(delay).toInt(&ok);
    if (!ok)
        return fail("--delay-ms takes a number of milliseconds");
    options.cutBody = parser.value(cutBody).toInt(&ok);
    if (!ok)
        return fail("--cut-body takes a number of bytes");
    options.redirect = parser.value(redirect).toUtf8();
    options.redirectStatus = parser.value(redirectStatus).toInt(&ok);
    if (!ok || options.redirectStatus < 300 || options.redirectStatus > 399)
        return fail("--redirect-status takes a redirect's status code");
    if (options.redirect.contains('\r') || options.redirect.contains('\n'))
        return fail("--redirect takes one URL");
    // toUInt refuses negative numbers, and the range is tested before the cast to 16 bits, which
    // would turn 65536 into 0, a request for any free port.
    const uint portNumber = parser.value(port).toUInt(&ok);
    if (!ok || portNumber > 65535)
        return fail("--port takes a port number");
    if (!QSslSocket::supportsSsl())
        return fail("no TLS library");

    ServiceServer server(options);
    if (!server.listen(QHostAddress::LocalHost, quint16(portNumber)))
        return fail("cannot listen on the port");
    // With port 0 the system picks the port, so the server is asked for the real one.
    std::printf("%u\n", unsigned(server.serverPort()));
    // Output into a pipe is normally held in a buffer, and a program waiting for the port would
    // not see it while exec runs.
    std::fflush(stdout);
    return app.exec();
}
