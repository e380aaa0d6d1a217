// The single-instance guard, memory, the user's language and folders, as Windows answers them.
#include "platform/instanceguard.h"
#include "platform/language.h"
#include "platform/memorystatus.h"
#include "platform/userfolder.h"
#include "platform/windows/usersid.h"

#include <QDir>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <windows.h>

class tst_winhost : public QObject
{
    Q_OBJECT

private slots:
    void namedGuardOnceAtATime();
    void folderGuardOnceAtATime();
    void memoryIsTheSystems();
    void languageIsTheUsers();
    void userFolders();
};

// A second start meets the first one's mutex; once the first ends, the next one takes it.
void tst_winhost::namedGuardOnceAtATime()
{
    // A random name per run keeps a guard held by another run from being met here.
    const QString name = QStringLiteral("VexaTest.") + QUuid::createUuid().toString(QUuid::Id128);
    QString why;
    // Held by pointer so that the guard can be destroyed in the middle of the test, as when the
    // first start ends.
    auto first = std::make_unique<platform::InstanceGuard>();
    QCOMPARE(first->acquireNamed(name, QString(), &why), platform::InstanceGuard::Outcome::Taken);
    QVERIFY(first->place().endsWith(name));
    platform::InstanceGuard second;
    QCOMPARE(second.acquireNamed(name, QString(), &why),
        platform::InstanceGuard::Outcome::HeldElsewhere);
    first.reset();
    // The refused second guard is still alive here, so this also shows that a failed attempt does
    // not keep the name taken.
    platform::InstanceGuard third;
    QCOMPARE(third.acquireNamed(name, QString(), &why), platform::InstanceGuard::Outcome::Taken);
    // Every start of the user names the same guard.
    QCOMPARE(platform::userGuardName(), platform::userGuardName());
    QVERIFY(platform::userGuardName().contains(platform::currentUserSid()));
}

void tst_winhost::folderGuardOnceAtATime()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The folder does not exist yet; the guard is given only its path.
    const QString guardFolder = folder.filePath(QStringLiteral("instance"));
    QString why;
    auto first = std::make_unique<platform::InstanceGuard>();
    QCOMPARE(first->acquire(guardFolder, &why), platform::InstanceGuard::Outcome::Taken);
    platform::InstanceGuard second;
    QCOMPARE(second.acquire(guardFolder, &why), platform::InstanceGuard::Outcome::HeldElsewhere);
    first.reset();
    // Here the refused object itself tries again, so a refusal must leave it fit for another
    // attempt.
    QCOMPARE(second.acquire(guardFolder, &why), platform::InstanceGuard::Outcome::Taken);
}

void tst_winhost::memoryIsTheSystems()
{
    quint64 total = 0;
    quint64 available = 0;
    QVERIFY(platform::memoryStatus(total, available));
    MEMORYSTATUSEX status = {};
    // Windows requires the size to be set before the call and fails without it.
    status.dwLength = sizeof(status);
    QVERIFY(::GlobalMemoryStatusEx(&status));
    QCOMPARE(total, quint64(status.ullTotalPhys));
    // Free memory changes between two calls, so only its range is checked, while the total must
    // match exactly.
    QVERIFY(available > 0 && available <= total);
}

void tst_winhost::languageIsTheUsers()
{
    QCOMPARE(platform::userDefaultLanguageId(), ::GetUserDefaultUILanguage());
    const QString name = platform::userLanguageName();
    // A name in the form "en-US" fails here; "en" or "en_US" would pass.
    QVERIFY2(!name.contains(QLatin1Char('-')), qPrintable(name));
    QVERIFY(!name.isEmpty());
}

// A folder of the user's own is taken as it is; one the user made is the user's.
void tst_winhost::userFolders()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The path is given with a slash at its end, and both sides are cleaned before they are
    // compared, so that slash makes no difference.
    const platform::UserFolder temp = platform::userOnlyFolder(folder.path() + QLatin1Char('/'));
    QVERIFY2(!temp.path.isEmpty(), qPrintable(temp.refusal));
    QCOMPARE(QDir::cleanPath(temp.path), QDir::cleanPath(folder.path()));
    // Neither "a" nor "b" exists, so ownFolder has to create both levels.
    const QString made = folder.filePath(QStringLiteral("a/b"));
    const platform::UserFolder own = platform::ownFolder(made);
    QVERIFY2(!own.path.isEmpty(), qPrintable(own.refusal));
    QVERIFY(QFileInfo(made).isDir());
    // With OnlyIfThere a folder that does not exist is answered with an empty path.
    const platform::UserFolder missing = platform::ownFolder(
        folder.filePath(QStringLiteral("missing")), platform::FolderUse::OnlyIfThere);
    QVERIFY(missing.path.isEmpty());
}

QTEST_GUILESS_MAIN(tst_winhost)
#include "tst_winhost.moc"
