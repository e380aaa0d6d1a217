// The process snapshot and the end of processes by image name, as the benchmark window ends the
// renderer's.
#include "platform/processes.h"
#include "winchild.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Counts before it looks at the clock, so even a wait of 0 ms checks once. The name is matched as
// a part of each image name, without regard to case, and the count must be exactly the one wanted:
// too many copies also keep it waiting.
bool waitForCopies(const QString &imageName, int wanted, int ms)
{
    QDeadlineTimer deadline(ms);
    while (platform::runningImageNames().filter(imageName, Qt::CaseInsensitive).size() != wanted) {
        if (deadline.hasExpired())
            return false;
        QThread::msleep(50);
    }
    return true;
}

} // namespace

class tst_winprocesses : public QObject
{
    Q_OBJECT

private slots:
    void snapshotNamesTheProgram();
    void endsEveryCopyByName();
};

void tst_winprocesses::snapshotNamesTheProgram()
{
    const QString self = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    const QStringList names = platform::runningImageNames();
    QVERIFY2(names.contains(self, Qt::CaseInsensitive), qPrintable(names.join(", ")));
    // File names only, never a folder.
    for (const QString &name : names)
        QVERIFY2(!name.contains(QLatin1Char('\\')), qPrintable(name));
}

// Two copies under the renderer's names, both ended by one "taskkill /F /IM ... /IM ...".
void tst_winprocesses::endsEveryCopyByName()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QStringList names
        = { QStringLiteral("vexa_immerse.exe"), QStringLiteral("vexa_launcher.exe") };
    QList<QProcess *> copies;
    for (const QString &name : names) {
        const QString path = folder.filePath(name);
        // The program is copied under each name because the processes are ended by image name; the
        // test itself runs under its own name and is not hit.
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), path));
        auto *copy = new QProcess(this);
        copy->start(path, { QStringLiteral("--sleep") });
        QVERIFY(copy->waitForStarted(30000));
        copies.append(copy);
    }
    // A started process may not be in the snapshot at once, so each copy is waited for before the
    // names are ended.
    for (const QString &name : names)
        QVERIFY2(waitForCopies(name, 1, 10000), qPrintable(name + " never ran"));
    platform::killByImageNames(names);
    for (QProcess *copy : copies) {
        // A sleeping copy ends by itself after a minute, so a wait of 20 seconds tells an ended
        // one from one that ran out. The wait also lets go of the image before the temporary
        // folder is removed, as Windows does not delete a running program's file.
        QVERIFY2(copy->waitForFinished(20000), "a copy was not ended");
        delete copy;
    }
}

int main(int argc, char **argv)
{
    // Must come before the tests: a copy started with "--sleep" would otherwise run them itself
    // and start further copies. A result of -1 means an ordinary test run.
    const int child = runAsChild(argc, argv);
    if (child >= 0)
        return child;
    QCoreApplication application(argc, argv);
    tst_winprocesses test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_winprocesses.moc"
