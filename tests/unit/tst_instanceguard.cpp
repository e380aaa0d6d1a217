#include "platform/instanceguard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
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
    void defaultFolderIsTheUsersOwn_data();
    void defaultFolderIsTheUsersOwn();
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

void tst_instanceguard::defaultFolderIsTheUsersOwn_data()
{
    QTest::addColumn<QString>("runtimeKind"); // what XDG_RUNTIME_DIR names
    QTest::addColumn<bool>("used");

    QTest::newRow("the session's private runtime folder") << "private" << true;
    QTest::newRow("a runtime folder everyone can write") << "writable by everyone" << false;
    QTest::newRow("a runtime folder that is missing") << "missing" << false;
}

// The folder comes from the session's runtime folder when that is the user's own, and never
// from the temporary folder, which differs from one shell to the next.
void tst_instanceguard::defaultFolderIsTheUsersOwn()
{
    QFETCH(QString, runtimeKind);
    QFETCH(bool, used);

    QTemporaryDir root;
    QVERIFY(root.isValid());
    QString why;
    const QString runtime = prepareFolder(root.path(), runtimeKind, &why);
    const QByteArray savedRuntime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray savedTemp = qgetenv("TMPDIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    qputenv("TMPDIR", QFile::encodeName(root.path()));
    const QString folder = platform::defaultInstanceFolder();
    qputenv("TMPDIR", QFile::encodeName(root.path() + QStringLiteral("/other")));
    const QString again = platform::defaultInstanceFolder();
    qputenv("XDG_RUNTIME_DIR", savedRuntime);
    qputenv("TMPDIR", savedTemp);

    QCOMPARE(again, folder);
    if (used) {
        QCOMPARE(folder, runtime);
    } else {
        QVERIFY(folder != runtime);
        QVERIFY2(!folder.startsWith(root.path()), qPrintable(folder));
        QVERIFY(folder.endsWith(QString::number(::geteuid())));
    }
}

QTEST_GUILESS_MAIN(tst_instanceguard)
#include "tst_instanceguard.moc"
