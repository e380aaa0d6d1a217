#pragma once

#include <QProcess>

namespace platform {

// A process that does not outlive the benchmark: where the system can tie a child's life to its
// parent's, it is killed when the benchmark ends in any way, even when the benchmark itself is
// killed outright and can do nothing more. (What it started in turn is not covered: the next
// start's check for a running renderer finds that.)
class BoundProcess : public QProcess
{
public:
    explicit BoundProcess(QObject *parent = nullptr);

    // The program started inherits this descriptor of the benchmark's, under the same number,
    // and no other that the benchmark keeps from its children. -1 for none.
    void keepDescriptor(int descriptor) { kept = descriptor; }

protected:
    // Runs in the new process, before the program is started in it.
    void setupChildProcess() override;

private:
    qint64 parentId = 0;
    int kept = -1;
};

} // namespace platform
