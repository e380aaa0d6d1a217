// No program the benchmark starts outlives it: the bound process and what it starts in turn end
// with the process object, through the job they are in.
#include "platform/boundprocess.h"
#include "platform/processes.h"
#include "winchild.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QtTest>

namespace {

int runningCopies(const QString &imageName)
{
    return platform::runningImageNames().filter(imageName, Qt::CaseInsensitive).size();
}

// Waits until the count of running copies is the one wanted, for at most the time given.
bool waitForCopies(const QString &imageName, int wanted, int ms)
{
    QDeadlineTimer deadline(ms);
    while (runningCopies(imageName) != wanted) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

class tst_winjob : public QObject
{
    Q_OBJECT

private slots:
    void grandchildEndsWithTheProcessObject();
};

void tst_winjob::grandchildEndsWithTheProcessObject()
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const int before = runningCopies(self);
    {
        platform::BoundProcess child;
        child.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--spawn") });
        QVERIFY(child.waitForStarted(30000));
        // The child runs: it was let go once it was in the job.
        QVERIFY2(waitForCopies(self, before + 2, 20000), "the child or its grandchild never ran");
    }
    QVERIFY2(waitForCopies(self, before, 10000), "a grandchild outlived the process object");
}

int main(int argc, char **argv)
{
    const int child = runAsChild(argc, argv);
    if (child >= 0)
        return child;
    QCoreApplication application(argc, argv);
    tst_winjob test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_winjob.moc"
