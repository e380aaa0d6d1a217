/*
 * Checks how running programs are found by name and ended by name, and which names count as the
 * renderer. startAs() copies the sleep program into a temporary folder under the wanted name and
 * runs it, so the process list holds a real entry with that name. QtTest calls init() before and
 * cleanup() after every test function and every table row, so each one gets a fresh folder and an
 * empty list of children.
 */
#include "platform/processes.h"
#include "probe/displaysystemrelatedinfo.h"
#include "probe/rendererprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <vector>

// Real processes under chosen names: copies of the system's sleep program.
class tst_processes : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void rendererNames_data();
    void rendererNames();
    void listsProcessesByTheirFullNames_data();
    void listsProcessesByTheirFullNames();
    void killsOnlyTheNamedProcesses();

private:
    QProcess *startAs(const QString &name);

    QScopedPointer<QTemporaryDir> dir;
    // Owns the processes. They are held by pointer, so those handed out by startAs() stay valid
    // when the vector grows, until cleanup() clears it.
    std::vector<std::unique_ptr<QProcess>> children;
};

void tst_processes::init()
{
    dir.reset(new QTemporaryDir);
    QVERIFY(dir->isValid());
}

void tst_processes::cleanup()
{
    // Each child is ended by its own process object, never by name: other tests may run
    // programs of the same names at the same time.
    for (const auto &child : children) {
        child->kill();
        child->waitForFinished(5000);
    }
    children.clear();
    dir.reset();
}

// Runs a copy of sleep under the given name and returns its process, still owned by children, or
// null when copying or starting fails.
QProcess *tst_processes::startAs(const QString &name)
{
    // The copy is reused when the name is started a second time, since QFile::copy() refuses to
    // overwrite an existing file and would fail.
    const QString path = dir->filePath(name);
    if (!QFile::exists(path) && !QFile::copy(QStringLiteral("/bin/sleep"), path))
        return nullptr;
    // Stored before it is started, so cleanup() also deals with a child that fails to start in
    // time.
    children.push_back(std::make_unique<QProcess>());
    QProcess *child = children.back().get();
    child->start(path, { QStringLiteral("60") });
    return child->waitForStarted(5000) ? child : nullptr;
}

void tst_processes::rendererNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("renderer");

    QTest::newRow("renderer") << "vexa_immerse" << true;
    QTest::newRow("launcher") << "vexa_launcher" << true;
    QTest::newRow("launcher in capitals") << "VEXA_LAUNCHER" << true;
    QTest::newRow("Windows name") << "vexa_launcher.exe" << true;
    QTest::newRow("Windows name in capitals") << "VEXA_IMMERSE.EXE" << true;
    QTest::newRow("longer name") << "vexa_launcher.exe.bak" << false;
    QTest::newRow("name inside another") << "my_vexa_immerse" << false;
    // The whole name has to match. Linux keeps only 15 characters of a process's short name, and
    // "vexa_launcher.exe" cut to that length is not accepted as the launcher.
    QTest::newRow("cut at 15 characters") << "vexa_launcher.e" << false;
    QTest::newRow("a path") << "/opt/vexa/vexa_immerse" << false;
    QTest::newRow("empty") << "" << false;
}

void tst_processes::rendererNames()
{
    QFETCH(QString, name);
    QFETCH(bool, renderer);
    QCOMPARE(rendererprocess::isRendererImageName(name), renderer);
}

void tst_processes::listsProcessesByTheirFullNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("renderer");

    QTest::newRow("renderer") << "vexa_immerse" << true;
    QTest::newRow("launcher in capitals") << "VEXA_LAUNCHER" << true;
    QTest::newRow("Windows name past 15 characters") << "vexa_launcher.exe" << true;
    QTest::newRow("longer name") << "vexa_launcher.exe.bak" << false;
    // The process number makes the name unique to this run, and the name is too long to survive a
    // cut at 15 characters.
    QTest::newRow("over twenty characters")
        << QStringLiteral("probe_list_%1_long_name").arg(QCoreApplication::applicationPid())
        << false;
}

void tst_processes::listsProcessesByTheirFullNames()
{
    QFETCH(QString, name);
    QFETCH(bool, renderer);

    QVERIFY(startAs(name));
    const QStringList names = platform::runningImageNames();
    QVERIFY2(names.contains(name), qPrintable(name));
    QCOMPARE(rendererprocess::isRendererImageName(name), renderer);
    // Only the positive answer is checked: a renderer name started by another test at the same
    // time could make the answer true for the other rows.
    if (renderer)
        QVERIFY(displaysystemrelatedinfo::instance()->isRendererRunning());
}

void tst_processes::killsOnlyTheNamedProcesses()
{
    const QString doomed
        = QStringLiteral("probe_kill_%1_doomed").arg(QCoreApplication::applicationPid());
    const QString kept
        = QStringLiteral("probe_kill_%1_kept").arg(QCoreApplication::applicationPid());
    QProcess *first = startAs(doomed);
    QProcess *second = startAs(doomed);
    QProcess *bystander = startAs(kept);
    QVERIFY(first && second && bystander);

    // Given in capitals while the processes run in small letters, so the match must ignore letter
    // case; both processes of that name must go.
    platform::killByImageNames({ doomed.toUpper() });
    for (QProcess *child : { first, second }) {
        QVERIFY(child->waitForFinished(5000));
        // On Unix a process ended by a signal is reported as a crash with the signal's number as
        // its exit code; 9 is SIGKILL.
        QCOMPARE(child->exitStatus(), QProcess::CrashExit);
        QCOMPARE(child->exitCode(), 9);
    }
    // A wait that runs out after 300 ms is the expected result: the bystander outlives the kill.
    QVERIFY(!bystander->waitForFinished(300));
    QCOMPARE(bystander->state(), QProcess::Running);

    // Nothing named: nothing ended.
    platform::killByImageNames({});
    QVERIFY(!bystander->waitForFinished(300));
}

QTEST_GUILESS_MAIN(tst_processes)
#include "tst_processes.moc"
