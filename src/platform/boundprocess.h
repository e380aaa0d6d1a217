#pragma once

#include "platform/nativehandle.h"

#include <QProcess>

#include <memory>

namespace platform {

// A process that does not outlive the benchmark: where the system can tie a child's life to its
// parent's, it is killed when the benchmark ends in any way, even when the benchmark itself is
// killed outright and can do nothing more. (What it started in turn is not covered: the next
// start's check for a running renderer finds that.)
class BoundProcess : public QProcess
{
public:
    explicit BoundProcess(QObject *parent = nullptr);
    ~BoundProcess() override;

    // The program started may reach the benchmark's file behind this handle (see
    // HeldFile::nameInChild), and no other that the benchmark keeps from its children.
    void keepHandle(NativeHandle handle) { kept = handle; }

    // What ties the program's life to the benchmark's, where the system needs an object for it.
    struct Tie;

protected:
    // Runs in the new process, before the program is started in it.
    void setupChildProcess() override;

private:
    qint64 parentId = 0;
    NativeHandle kept = noNativeHandle;
    std::unique_ptr<Tie> tie;
};

} // namespace platform
