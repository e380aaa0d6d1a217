#pragma once

#include <QString>

// A certificate authority made for one test with the openssl program, and server certificates
// signed by it, so that the benchmark talks real TLS to the service stand-in on loopback.
class TestCa
{
public:
    // Makes the authority's key and certificate in dir; false when openssl failed.
    bool create(const QString &dir);

    QString certificate() const { return folder + QStringLiteral("/ca.pem"); }

    // Issues a server certificate named name.pem / name.key for the given subject alternative
    // names (for example "DNS:localhost,IP:127.0.0.1").
    bool issue(const QString &name, const QString &altNames);
    QString serverCertificate(const QString &name) const;
    QString serverKey(const QString &name) const;

    // Output of the last openssl run, for a failing test's message.
    QString lastError() const { return error; }

private:
    bool openssl(const QStringList &arguments);

    QString folder;
    QString error;
};
