#include "platform/instanceguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <QRandomGenerator>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using Outcome = platform::InstanceGuard::Outcome;
Q_DECLARE_METATYPE(Outcome)

// The single-instance guard on real folders: which folders it takes and when it is held.
class tst_instanceguard : public QObject
{
    Q_OBJECT

private slots:
    void folders_data();
    void folders();
    void heldUntilItsHolderGoes();
    void namedGuardHeldUntilItsHolderGoes();
    void nameHeldByAnotherUser_data();
    void nameHeldByAnotherUser();
};

namespace {

const QFileDevice::Permissions ownerOnly = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

// Makes the folder named by kind below root and returns its path, or an empty text with why.
QString prepareFolder(const QString &root, const QString &kind, QString *why)
{
    const QString folder = root + QStringLiteral("/guard");
    if (kind == QLatin1String("missing"))
        return folder;
    if (kind == QLatin1String("a file")) {
        QFile file(folder);
        return file.open(QIODevice::WriteOnly) ? folder : QString();
    }
    if (kind == QLatin1String("a link to a private folder")) {
        QDir().mkpath(root + QStringLiteral("/elsewhere"));
        QFile::setPermissions(root + QStringLiteral("/elsewhere"), ownerOnly);
        return QFile::link(root + QStringLiteral("/elsewhere"), folder) ? folder : QString();
    }
    QDir().mkpath(folder);
    const QString lock = folder + QStringLiteral("/renderTest.lock");
    if (kind.endsWith(QLatin1String(" as the lock"))) {
        QFile::setPermissions(folder, ownerOnly);
        const bool made = kind.startsWith(QLatin1String("a folder")) ? QDir().mkdir(lock)
            : kind.startsWith(QLatin1String("a link"))
            ? QFile::link(root + QStringLiteral("/elsewhere.lock"), lock)
            : ::mkfifo(QFile::encodeName(lock).constData(), 0600) == 0;
        return made ? folder : QString();
    }
    if (kind == QLatin1String("private"))
        QFile::setPermissions(folder, ownerOnly);
    else if (kind == QLatin1String("writable by the group"))
        QFile::setPermissions(
            folder, ownerOnly | QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup);
    else if (kind == QLatin1String("writable by everyone"))
        QFile::setPermissions(
            folder, ownerOnly | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
    else if (kind == QLatin1String("another user's")) {
        if (::geteuid() != 0) {
            *why = QStringLiteral("only the superuser can give a folder to another user");
            return QString();
        }
        QFile::setPermissions(folder, ownerOnly);
        if (QProcess::execute(QStringLiteral("chown"), { QStringLiteral("65534:65534"), folder })
            != 0) {
            *why = QStringLiteral("chown failed");
            return QString();
        }
    }
    return folder;
}

} // namespace

void tst_instanceguard::folders_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("the user's private folder") << "private" << Outcome::Taken;
    QTest::newRow("a missing folder is made") << "missing" << Outcome::Taken;
    QTest::newRow("a folder the group can write")
        << "writable by the group" << Outcome::Unavailable;
    QTest::newRow("a folder everyone can write") << "writable by everyone" << Outcome::Unavailable;
    QTest::newRow("another user's folder") << "another user's" << Outcome::Unavailable;
    QTest::newRow("a file in the folder's place") << "a file" << Outcome::Unavailable;
    QTest::newRow("a link in the folder's place")
        << "a link to a private folder" << Outcome::Unavailable;
    QTest::newRow("a folder in the lock file's place")
        << "a folder as the lock" << Outcome::Unavailable;
    QTest::newRow("a link in the lock file's place")
        << "a link as the lock" << Outcome::Unavailable;
    QTest::newRow("a named pipe in the lock file's place")
        << "a named pipe as the lock" << Outcome::Unavailable;
}

// Only a folder that no one else can change holds the guard: anyone who could would be able to
// take it away. One that is missing is made for the user alone.
void tst_instanceguard::folders()
{
    QFETCH(QString, kind);
    QFETCH(Outcome, outcome);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QString why;
    const QString folder = prepareFolder(root.path(), kind, &why);
    if (folder.isEmpty()) {
        if (!why.isEmpty())
            QSKIP(qPrintable(why));
        QFAIL("the folder could not be prepared");
    }
    platform::InstanceGuard guard;
    QString problem;
    QCOMPARE(guard.acquire(folder, &problem), outcome);
    if (outcome == Outcome::Unavailable) {
        QVERIFY2(problem.startsWith(folder), qPrintable(problem));
        return;
    }
    const QFileInfo made(folder);
    QCOMPARE(made.permissions() & (ownerOnly | QFile::WriteGroup | QFile::WriteOther), ownerOnly);
    QVERIFY(QFileInfo::exists(folder + QStringLiteral("/renderTest.lock")));
}

// A second holder is refused while the first holds the guard, and takes it once the first has
// gone, with no one to clean up after it.
void tst_instanceguard::heldUntilItsHolderGoes()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QString problem;
    auto first = std::make_unique<platform::InstanceGuard>();
    QCOMPARE(first->acquire(root.path(), &problem), Outcome::Taken);
    platform::InstanceGuard second;
    QCOMPARE(second.acquire(root.path(), &problem), Outcome::HeldElsewhere);
    first.reset();
    QCOMPARE(second.acquire(root.path(), &problem), Outcome::Taken);
    platform::InstanceGuard third;
    QCOMPARE(third.acquire(root.path(), &problem), Outcome::HeldElsewhere);
}

namespace {

// A name of the abstract namespace that no other test or program uses.
QString uniqueName()
{
    return QStringLiteral("tst_instanceguard-%1-%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QRandomGenerator::global()->generate());
}

// Another user's program holding the name, as anyone may start one first: a child process that
// binds the name as uid 65534 and keeps it until the pipe to it closes.
class NameHolder
{
public:
    bool hold(const QString &name)
    {
        int ready[2];
        if (::pipe(ready) != 0 || ::pipe(release) != 0)
            return false;
        const QByteArray encoded = name.toUtf8();
        child = ::fork();
        if (child == 0) {
            ::close(ready[0]);
            ::close(release[1]);
            sockaddr_un address = {};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path + 1, encoded.constData(), size_t(encoded.size()));
            const socklen_t length
                = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(encoded.size()));
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool held = ::setresgid(65534, 65534, 65534) == 0
                && ::setresuid(65534, 65534, 65534) == 0
                && ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0
                && ::listen(fd, 16) == 0;
            const char answer = held ? '1' : '0';
            if (::write(ready[1], &answer, 1) != 1 || !held)
                ::_exit(1);
            char end;
            while (::read(release[0], &end, 1) < 0 && errno == EINTR) { }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(release[0]);
        char answer = '0';
        const bool told = child > 0 && ::read(ready[0], &answer, 1) == 1;
        ::close(ready[0]);
        return told && answer == '1';
    }
    ~NameHolder()
    {
        ::close(release[1]);
        if (child > 0)
            ::waitpid(child, nullptr, 0);
    }

private:
    pid_t child = -1;
    int release[2] = { -1, -1 };
};

} // namespace

// The user's guard needs no folder: a second holder is refused while the first holds it, and
// takes it once the first has gone, even while a program the first started still runs.
void tst_instanceguard::namedGuardHeldUntilItsHolderGoes()
{
    QTemporaryDir fallback;
    QVERIFY(fallback.isValid());
    const QString name = uniqueName();
    QString problem;
    auto first = std::make_unique<platform::InstanceGuard>();
    QCOMPARE(first->acquireNamed(name, fallback.path(), &problem), Outcome::Taken);
    QCOMPARE(first->place(), QLatin1Char('@') + name);
    // Every start that asks meanwhile is told, however many.
    for (int i = 0; i < 40; ++i) {
        platform::InstanceGuard second;
        QCOMPARE(second.acquireNamed(name, fallback.path(), &problem), Outcome::HeldElsewhere);
    }
    QProcess child;
    child.start(QStringLiteral("sleep"), { QStringLiteral("30") });
    QVERIFY(child.waitForStarted());
    first.reset();
    platform::InstanceGuard third;
    QCOMPARE(third.acquireNamed(name, fallback.path(), &problem), Outcome::Taken);
    child.kill();
    child.waitForFinished();
    QVERIFY(!QFileInfo::exists(fallback.path() + QStringLiteral("/renderTest.lock")));
}

void tst_instanceguard::nameHeldByAnotherUser_data()
{
    QTest::addColumn<bool>("fallback"); // a private folder to fall back on
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("falls back to a private folder") << true << Outcome::Taken;
    QTest::newRow("refused without one") << false << Outcome::Unavailable;
}

// Anyone may take a name of the abstract namespace first: the guard asks the holder who it is,
// and never counts another user's program as a running instance, nor runs without a guard.
void tst_instanceguard::nameHeldByAnotherUser()
{
    QFETCH(bool, fallback);
    QFETCH(Outcome, outcome);
    if (::geteuid() != 0)
        QSKIP("only the superuser can start a program as another user");

    const QString name = uniqueName();
    NameHolder other;
    QVERIFY(other.hold(name));
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = fallback ? root.path() + QStringLiteral("/guard") : QString();
    platform::InstanceGuard guard;
    QString problem;
    QCOMPARE(guard.acquireNamed(name, folder, &problem), outcome);
    if (outcome == Outcome::Unavailable) {
        QVERIFY2(problem.startsWith(QLatin1Char('@') + name
                     + QStringLiteral(": held by another "
                                      "user (uid 65534)")),
            qPrintable(problem));
        return;
    }
    QCOMPARE(guard.place(), folder + QStringLiteral("/renderTest.lock"));
    // Every start of the user meets there.
    platform::InstanceGuard second;
    QCOMPARE(second.acquireNamed(name, folder, &problem), Outcome::HeldElsewhere);
}

QTEST_GUILESS_MAIN(tst_instanceguard)
#include "tst_instanceguard.moc"
