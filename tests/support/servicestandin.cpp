/*
 * Runs the vexa_service program as a child process and learns its port from the first line it
 * prints. A start() ends any earlier run first, and stop() sets the port back to 0, so host() is
 * of use only between a successful start() and the next stop().
 */
#include "servicestandin.h"

#include <QDir>

bool ServiceStandin::start(const QString &certificate, const QString &key,
    const QString &recordsDir, const QStringList &options)
{
    stop();
    if (!recordsDir.isEmpty())
        QDir().mkpath(recordsDir);
    // The port is not chosen here: 0 is passed, and the one in use is read back below.
    QStringList arguments { QStringLiteral("--port"), QStringLiteral("0"), QStringLiteral("--cert"),
        certificate, QStringLiteral("--key"), key };
    if (!recordsDir.isEmpty())
        arguments << QStringLiteral("--records") << recordsDir;
    arguments << options;
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.start(QStringLiteral(VEXA_STANDIN_DIR "/vexa_service"), arguments);
    if (!process.waitForStarted(10000)) {
        error = process.errorString();
        return false;
    }
    // A read may bring only part of a line, so this goes on until a whole one is there or the
    // process has ended. With no output the number check below fails.
    while (!process.canReadLine() && process.state() == QProcess::Running)
        process.waitForReadyRead(10000);
    bool ok = false;
    const uint port = process.readLine().trimmed().toUInt(&ok);
    if (!ok || port == 0 || port > 65535) {
        error = QString::fromLocal8Bit(process.readAllStandardError());
        process.kill();
        process.waitForFinished(5000);
        return false;
    }
    listening = quint16(port);
    return true;
}

void ServiceStandin::stop()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
    listening = 0;
}

QString ServiceStandin::host() const
{
    return QStringLiteral("localhost:%1").arg(listening);
}
