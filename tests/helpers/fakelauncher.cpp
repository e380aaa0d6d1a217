// Stands in for the renderer's launcher where a test needs it to misbehave or to tell what it
// was handed. It writes "launcher-call.json" (its working folder and arguments) into its working
// folder; with FAKE_LAUNCHER_REPORT set it then leaves that file's bytes there as the render
// report; FAKE_LAUNCHER_MODE "crash" makes it crash before anything else. It ends with code 3.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdlib>

int main(int argc, char **argv)
{
    if (qgetenv("FAKE_LAUNCHER_MODE") == "crash")
        std::abort();
    QCoreApplication app(argc, argv);

    QJsonObject call;
    call.insert(QStringLiteral("cwd"), QDir::currentPath());
    call.insert(QStringLiteral("arguments"), QJsonArray::fromStringList(app.arguments().mid(1)));
    QFile record(QStringLiteral("launcher-call.json"));
    if (!record.open(QIODevice::WriteOnly) || record.write(QJsonDocument(call).toJson()) < 0)
        return 2;
    record.close();

    const QString reportSource = QString::fromLocal8Bit(qgetenv("FAKE_LAUNCHER_REPORT"));
    if (!reportSource.isEmpty()) {
        QFile source(reportSource);
        QFile report(QStringLiteral("render_queue_report.txt"));
        if (!source.open(QIODevice::ReadOnly) || !report.open(QIODevice::WriteOnly)
            || report.write(source.readAll()) < 0)
            return 2;
    }
    return 3;
}
