/*
 * Makes test certificates with the openssl command line: create() writes a self-signed authority,
 * and issue() signs server certificates with it, both valid for two days. create() has to come
 * first, since it sets the folder used for the paths and writes the ca.key and ca.pem that issue()
 * needs. The commands go through openssl(), which waits for the result and keeps the output for
 * lastError().
 */
#include "testca.h"

#include <QDir>
#include <QFile>
#include <QProcess>

bool TestCa::create(const QString &dir)
{
    folder = dir;
    QDir().mkpath(folder);
    // With -nodes the key is stored unencrypted, so openssl does not stop to ask for a passphrase.
    return openssl({ QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
        QStringLiteral("ec"), QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
        QStringLiteral("-nodes"), QStringLiteral("-keyout"), folder + QStringLiteral("/ca.key"),
        QStringLiteral("-out"), certificate(), QStringLiteral("-days"), QStringLiteral("2"),
        QStringLiteral("-subj"), QStringLiteral("/CN=Vexa Benchmark Test CA"),
        QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
        QStringLiteral("-addext"), QStringLiteral("keyUsage=critical,keyCertSign,cRLSign") });
}

bool TestCa::issue(const QString &name, const QString &altNames)
{
    // issue("server", ...) leaves server.csr, server.ext, server.key and server.pem in the folder.
    // The name must not be "ca", whose key and certificate would replace the authority's own.
    const QString request = folder + QLatin1Char('/') + name + QStringLiteral(".csr");
    const QString extensions = folder + QLatin1Char('/') + name + QStringLiteral(".ext");
    QFile ext(extensions);
    if (!ext.open(QIODevice::WriteOnly))
        return false;
    ext.write("basicConstraints=CA:FALSE\nkeyUsage=critical,digitalSignature\n"
              "extendedKeyUsage=serverAuth\nsubjectAltName="
        + altNames.toUtf8() + '\n');
    // Closed before openssl starts, so that the buffered text is in the file when the signing step
    // reads it.
    ext.close();
    // The request is made first and signed only if that worked, so lastError() holds the output of
    // the step that failed. The extensions come from the file at signing.
    return openssl({ QStringLiteral("req"), QStringLiteral("-newkey"), QStringLiteral("ec"),
               QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"),
               QStringLiteral("-nodes"), QStringLiteral("-keyout"), serverKey(name),
               QStringLiteral("-out"), request, QStringLiteral("-subj"),
               QStringLiteral("/CN=") + name })
        && openssl({ QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"), request,
            QStringLiteral("-CA"), certificate(), QStringLiteral("-CAkey"),
            folder + QStringLiteral("/ca.key"), QStringLiteral("-CAcreateserial"),
            QStringLiteral("-out"), serverCertificate(name), QStringLiteral("-days"),
            QStringLiteral("2"), QStringLiteral("-extfile"), extensions });
}

QString TestCa::serverCertificate(const QString &name) const
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".pem");
}

QString TestCa::serverKey(const QString &name) const
{
    return folder + QLatin1Char('/') + name + QStringLiteral(".key");
}

bool TestCa::openssl(const QStringList &arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    // False after 30 seconds or when openssl could not be started. A process still running is
    // killed when the local QProcess is destroyed.
    const bool ran = process.waitForFinished(30000);
    error = QString::fromLocal8Bit(process.readAll());
    return ran && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}
