#pragma once

#include "platform/nativehandle.h"
#include "probe/gpuinfo.h"

#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

// The system-information probe: the one place that runs outside programs and waits for them,
// and that answers questions about the host.
class displaysystemrelatedinfo : public QObject
{
    Q_OBJECT

public:
    static displaysystemrelatedinfo *instance();

    // Runs a program and waits for it in a nested event loop; timeLimitMs -1 waits for as long
    // as it runs. Returns its standard output when it counts as successful, else "".
    QString executeProgram(QStringList arguments, QString program, int timeLimitMs);
    // The same, the program reaching the benchmark's file behind keptHandle (see
    // platform::HeldFile).
    QString executeProgram(
        QStringList arguments, QString program, int timeLimitMs, platform::NativeHandle keptHandle);
    void quitLoop();

    void getOSInfo(QString &os);
    void getCPUInfo(QString &cpu);
    void getMemoryInfo(QString &memory);
    void getScreenInfo(QString &screens);

    void getGPUInfo(GPUInfo &gpu, QString reportFolder);
    void getGPUInfoFromRegedit(QList<GPUInfo> &list);
    void getGPUInfoFromNvapi(QList<GPUInfo> &list);
    void getGPUInfoFromAgs(QList<GPUInfo> &list);
    void getGPUInfoFromDxdiag(QList<GPUInfo> &list, QString reportFolder);
    bool isGPUListed(const QList<GPUInfo> &list, const QString &name) const;
    void reportNvapiError(const QString &function, int status);

    // Video memory in use, in MB, on the card that getGPUInfo chose.
    void getUsedGPUMemory(float &usedMemory, const GPUInfo &gpu);
    bool isRendererRunning();

public slots:
    void handleStateChanged(QProcess::ProcessState state);
    void handleProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);

private:
    displaysystemrelatedinfo() = default;

    QEventLoop loop;
};
