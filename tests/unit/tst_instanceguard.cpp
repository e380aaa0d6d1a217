#include "platform/instanceguard.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <QRandomGenerator>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sched.h>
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
    void everyStartMeetsBoth_data();
    void everyStartMeetsBoth();
    void sameUserInAUserNamespace();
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
    // A holder that binds the name without listening cannot be asked who it is.
    bool hold(const QString &name, bool listens = true)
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
            // The socket is made by the other user, whose it is then.
            const bool other
                = ::setresgid(65534, 65534, 65534) == 0 && ::setresuid(65534, 65534, 65534) == 0;
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool held = other
                && ::bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0
                && (!listens || ::listen(fd, 16) == 0);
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
    ~NameHolder() { letGo(); }
    void letGo()
    {
        if (release[1] >= 0)
            ::close(release[1]);
        release[1] = -1;
        if (child > 0)
            ::waitpid(child, nullptr, 0);
        child = -1;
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
    QCOMPARE(first->place(),
        QLatin1Char('@') + name + QStringLiteral(" and ") + fallback.path()
            + QStringLiteral("/renderTest.lock"));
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
    QVERIFY(third.note().isEmpty());
    child.kill();
    child.waitForFinished();
}

void tst_instanceguard::nameHeldByAnotherUser_data()
{
    QTest::addColumn<bool>("fallback"); // a private folder for the lock
    QTest::addColumn<bool>("listens"); // the holder can be asked who it is
    QTest::addColumn<Outcome>("outcome");

    QTest::newRow("the lock alone guards") << true << true << Outcome::Taken;
    QTest::newRow("a holder that cannot be asked, the lock alone guards")
        << true << false << Outcome::Taken;
    QTest::newRow("refused without a lock") << false << true << Outcome::Unavailable;
    QTest::newRow("a holder that cannot be asked, refused without a lock")
        << false << false << Outcome::Unavailable;
}

// Anyone may take a name of the abstract namespace first: the guard asks the holder, or the
// system, who it is, and never counts another user's program as a running instance, nor runs
// without a guard.
void tst_instanceguard::nameHeldByAnotherUser()
{
    QFETCH(bool, fallback);
    QFETCH(bool, listens);
    QFETCH(Outcome, outcome);
    if (::geteuid() != 0)
        QSKIP("only the superuser can start a program as another user");

    const QString name = uniqueName();
    NameHolder other;
    QVERIFY(other.hold(name, listens));
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = fallback ? root.path() + QStringLiteral("/guard") : QString();
    platform::InstanceGuard guard;
    QString problem;
    QElapsedTimer asking;
    asking.start();
    QCOMPARE(guard.acquireNamed(name, folder, &problem), outcome);
    // The system answers at once for a holder that does not listen.
    QVERIFY(asking.elapsed() < 150);
    const QString held
        = QLatin1Char('@') + name + QStringLiteral(": held by another user (uid 65534)");
    if (outcome == Outcome::Unavailable) {
        QVERIFY2(problem.startsWith(held), qPrintable(problem));
        return;
    }
    QCOMPARE(guard.place(), folder + QStringLiteral("/renderTest.lock"));
    QCOMPARE(guard.note(), held);
    // Every start of the user meets there.
    platform::InstanceGuard second;
    QCOMPARE(second.acquireNamed(name, folder, &problem), Outcome::HeldElsewhere);
}

namespace {

// Fills the waiting room of the name with knocks that nobody takes; false when none got in.
bool flood(const QString &name)
{
    const QByteArray encoded = name.toUtf8();
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path + 1, encoded.constData(), size_t(encoded.size()));
    const socklen_t length
        = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(encoded.size()));
    int knocks = 0;
    for (;;) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        const bool in = ::connect(fd, reinterpret_cast<sockaddr *>(&address), length) == 0;
        ::close(fd);
        if (!in)
            return knocks > 0;
        ++knocks;
    }
}

// Runs the call in a network namespace of its own, on this thread only, and comes back.
template <typename Call> bool inAnotherNetwork(Call call)
{
    const int home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (home < 0 || ::unshare(CLONE_NEWNET) != 0) {
        if (home >= 0)
            ::close(home);
        return false;
    }
    call();
    const bool back = ::setns(home, CLONE_NEWNET) == 0;
    ::close(home);
    return back;
}

} // namespace

void tst_instanceguard::everyStartMeetsBoth_data()
{
    QTest::addColumn<QString>("between"); // what happens between the first start and the second

    QTest::newRow("another user took the name first, then let it go") << "squatted, let go";
    QTest::newRow("the name's waiting room is full") << "flooded";
    QTest::newRow("the second start is in another network") << "another network";
}

// Every start takes both the lock and the name and meets both: neither another user's hold on
// the name, nor a full waiting room, nor another network lets a second start run beside the
// first.
void tst_instanceguard::everyStartMeetsBoth()
{
    QFETCH(QString, between);
    if (::geteuid() != 0 && between != QLatin1String("flooded"))
        QSKIP("only the superuser can start a program as another user or make a network");

    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = root.path() + QStringLiteral("/runtime");
    const QString name = uniqueName();
    NameHolder other;
    if (between == QLatin1String("squatted, let go"))
        QVERIFY(other.hold(name));
    QString problem;
    platform::InstanceGuard first;
    QCOMPARE(first.acquireNamed(name, folder, &problem), Outcome::Taken);
    other.letGo();
    if (between == QLatin1String("flooded"))
        QVERIFY(flood(name));

    platform::InstanceGuard second;
    Outcome outcome = Outcome::Taken;
    if (between == QLatin1String("another network"))
        QVERIFY(inAnotherNetwork([&] { outcome = second.acquireNamed(name, folder, &problem); }));
    else
        outcome = second.acquireNamed(name, folder, &problem);
    QCOMPARE(outcome, Outcome::HeldElsewhere);
    QVERIFY(second.place().isEmpty());
}

// A start in a user namespace of the user's own (unshare -r) is the same user's: its guard name
// carries the user's number outside, where the user's other starts find it.
void tst_instanceguard::sameUserInAUserNamespace()
{
    const QString outside = platform::userGuardName();
    const uid_t user = ::geteuid();
    int answer[2];
    QVERIFY(::pipe(answer) == 0);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(answer[0]);
        // Inside, the user is 1000, whoever they are outside.
        const QByteArray map = "1000 " + QByteArray::number(uint(user)) + " 1\n";
        const int fd = ::unshare(CLONE_NEWUSER) == 0
            ? ::open("/proc/self/uid_map", O_WRONLY | O_CLOEXEC)
            : -1;
        const bool mapped
            = fd >= 0 && ::write(fd, map.constData(), size_t(map.size())) == map.size();
        const QByteArray name
            = mapped && ::geteuid() == 1000 ? platform::userGuardName().toUtf8() : QByteArray("-");
        if (::write(answer[1], name.constData(), size_t(name.size())) < 0)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(answer[1]);
    QByteArray name;
    char block[256];
    ssize_t got = 0;
    while ((got = ::read(answer[0], block, sizeof block)) > 0)
        name.append(block, int(got));
    ::close(answer[0]);
    ::waitpid(child, nullptr, 0);
    if (name == "-")
        QSKIP("no user namespace can be made here");
    QCOMPARE(QString::fromUtf8(name), outside);
}

QTEST_GUILESS_MAIN(tst_instanceguard)
#include "tst_instanceguard.moc"
