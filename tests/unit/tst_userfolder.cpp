/*
 * Checks how a folder is chosen that other users can't change, and what is said when one is
 * refused. A row first builds a real situation in a temporary sandbox, with modes, links and
 * owners, then makes one call and checks the path or the refusal it returns. userOnlyFolder() is
 * handed a folder and takes either that or one under the user's own name inside it.
 * userCacheFolder() finds its place through XDG_CACHE_HOME and HOME, so the test sets both for the
 * call. Rows that need a folder of another owner are skipped unless the superuser runs them.
 */
#include "platform/userfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Holds the effective user id, so users sharing one temporary folder don't collide. It has to
// equal the name userOnlyFolder() builds, since both the planted items and the expected paths come
// from it.
const QString ownName = QStringLiteral("VexaBenchmark-") + QString::number(geteuid());

// chmod sets the bits exactly as given, while the mode of a newly made folder is narrowed by the
// umask. False when the change fails, so callers wrap it in QVERIFY.
bool setMode(const QString &path, mode_t mode)
{
    return chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

class tst_userfolder : public QObject
{
    Q_OBJECT

private slots:
    void choosesAFolderNoOneElseCanChange_data();
    void choosesAFolderNoOneElseCanChange();
    void cacheFolder_data();
    void cacheFolder();
};

void tst_userfolder::choosesAFolderNoOneElseCanChange_data()
{
    QTest::addColumn<int>("mode"); // of the folder given
    QTest::addColumn<QString>("ownFolder"); // what lies in it under the user's own name
    QTest::addColumn<QString>("expected"); // "." the folder itself, "own" the user's own in it
    QTest::addColumn<QString>("refusal"); // the refused folder ("." or "own") and why

    QTest::newRow("the user's private folder") << 0700 << ""
                                               << "."
                                               << "";
    // Reading by others is no reason to refuse; the right to write decides.
    QTest::newRow("readable by others, writable only by the user") << 0755 << ""
                                                                   << "."
                                                                   << "";
    // In a folder with the sticky bit, other users can add entries but not remove or rename those
    // of someone else. A folder of the user's own inside it therefore holds, and the call has to
    // make it.
    QTest::newRow("shared temporary folder") << 01777 << ""
                                             << "own"
                                             << "";
    QTest::newRow("own folder made earlier") << 01777 << "private"
                                             << "own"
                                             << "";
    // Without the sticky bit anyone who may write here could rename the user's own folder and put
    // another in its place. So no folder inside is tried either, and the refusal names the outer
    // one.
    QTest::newRow("shared without the sticky bit")
        << 0777 << ""
        << ""
        << ".: other users may write into it and it lacks the sticky bit";
    QTest::newRow("group may write, no sticky bit")
        << 0770 << ""
        << ""
        << ".: other users may write into it and it lacks the sticky bit";
    // The link leads to a real folder of the same user. A check that follows links would find
    // nothing wrong with it, so the entry itself has to be looked at.
    QTest::newRow("a link planted under the user's name")
        << 01777 << "link"
        << ""
        << "own: it is not a folder but a file or a link";
    QTest::newRow("a file planted under the user's name")
        << 01777 << "file"
        << ""
        << "own: it is not a folder but a file or a link";
    // A folder that is too open is refused, not tightened: something may already have been put
    // into it.
    QTest::newRow("own folder that others may write into") << 01777 << "open"
                                                           << ""
                                                           << "own: other users may write into it";
    // The mode is 0700, which looks private; the owner alone gives it away.
    QTest::newRow("folder of another user under the user's name")
        << 01777 << "foreign"
        << ""
        << "own: it was made by another user (uid 65534)";
    QTest::newRow("private folder of another user") << 0700 << "given away"
                                                    << ""
                                                    << ".: it belongs to another user (uid 65534)";
}

void tst_userfolder::choosesAFolderNoOneElseCanChange()
{
    QFETCH(int, mode);
    QFETCH(QString, ownFolder);
    QFETCH(QString, expected);
    QFETCH(QString, refusal);

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    // A folder below the sandbox, so that its mode and owner can change while the sandbox stays
    // the user's, and the link's target can lie outside it.
    const QString folder = sandbox.filePath(QStringLiteral("temp"));
    const QString own = folder + QLatin1Char('/') + ownName;
    const QString elsewhere = sandbox.filePath(QStringLiteral("elsewhere"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(QDir().mkpath(elsewhere));
    if (ownFolder == QLatin1String("private")) {
        QVERIFY(QDir().mkdir(own));
        QVERIFY(setMode(own, 0700));
    } else if (ownFolder == QLatin1String("link")) {
        QVERIFY(QFile::link(elsewhere, own));
    } else if (ownFolder == QLatin1String("file")) {
        QFile file(own);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (ownFolder == QLatin1String("open")) {
        QVERIFY(QDir().mkdir(own));
        QVERIFY(setMode(own, 0777));
    } else if (ownFolder == QLatin1String("foreign")) {
        // Giving a folder away needs the superuser. QSKIP ends this row alone, and the others
        // still run.
        if (geteuid() != 0)
            QSKIP("only the superuser can give a folder to another user");
        QVERIFY(QDir().mkdir(own));
        QVERIFY(setMode(own, 0700));
        QVERIFY(chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
    } else if (ownFolder == QLatin1String("given away")) {
        if (geteuid() != 0)
            QSKIP("only the superuser can give a folder to another user");
        QVERIFY(chown(QFile::encodeName(folder).constData(), 65534, 65534) == 0);
    }
    // Set by chmod after the contents are in place, since mkpath() gives a mode that depends on
    // the umask, which commonly takes away the write bits that 0777 and 01777 are about.
    QVERIFY(setMode(folder, static_cast<mode_t>(mode)));

    // Handed over with a slash at its end, while the wanted paths have none before or a single one
    // between: the call has to drop it.
    const platform::UserFolder chosen = platform::userOnlyFolder(folder + QLatin1Char('/'));
    const QString wanted = expected == QLatin1String(".") ? folder
        : expected == QLatin1String("own")                ? own
                                                          : QString();
    QCOMPARE(chosen.path, wanted);
    // The sandbox has a new name in each run, so the table holds a marker, replaced here by the
    // real path: "own: other users may write into it" becomes the path of the own folder followed
    // by ": other users may write into it".
    if (refusal.startsWith(QLatin1String("own")))
        refusal.replace(0, 3, own);
    else if (refusal.startsWith(QLatin1Char('.')))
        refusal.replace(0, 1, folder);
    QCOMPARE(chosen.refusal, refusal);
    // Holds for a folder the call has just made as well as for one made earlier: a real folder,
    // with no writing by group or others and no reading by others.
    if (expected == QLatin1String("own")) {
        const QFileInfo made(own);
        QVERIFY(made.isDir() && !made.isSymLink());
        QCOMPARE(made.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther),
            QFile::Permissions());
    }
    QVERIFY(setMode(folder, 0700)); // so that the sandbox can be removed
}

void tst_userfolder::cacheFolder_data()
{
    // below the sandbox; "none": neither it nor a home; "relative": a relative setting, and the
    // sandbox as the home folder
    QTest::addColumn<QString>("cacheHome");
    QTest::addColumn<QString>("planted"); // what lies at "VexaBenchmark" already
    QTest::addColumn<QString>("refusal"); // "" when the folder is made or taken

    // Neither "new" nor "cache" exists yet, so the parents have to be made along with the folder.
    QTest::newRow("cache folder still to be made") << "new/cache"
                                                   << ""
                                                   << "";
    QTest::newRow("own folder made earlier") << "cache"
                                             << "private"
                                             << "";
    QTest::newRow("a link planted in its place") << "cache"
                                                 << "link"
                                                 << "it is not a folder but a file or a link";
    // A relative path would depend on the working directory. The setting is passed over as if
    // absent, and .cache below the home folder is used.
    QTest::newRow("a relative setting stands for nothing") << "relative"
                                                           << ""
                                                           << "";
    QTest::newRow("no home folder")
        << "none"
        << ""
        << "$XDG_CACHE_HOME: the user has no folder for it: neither XDG_CACHE_HOME nor HOME names "
           "one";
    // "/" as HOME would lead to /.cache, so it counts as no home at all and gets the same refusal.
    QTest::newRow("the system's root as the home folder")
        << "root home"
        << ""
        << "$XDG_CACHE_HOME: the user has no folder for it: neither XDG_CACHE_HOME nor HOME names "
           "one";
}

void tst_userfolder::cacheFolder()
{
    QFETCH(QString, cacheHome);
    QFETCH(QString, planted);
    QFETCH(QString, refusal);

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
    const QByteArray savedCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray savedHome = qgetenv("HOME");
    const bool relative = cacheHome == QLatin1String("relative");
    // The folder expected to be used. For "relative" that is the fallback .cache below the
    // sandbox, which serves as HOME; the rows "none" and "root home" expect no path and don't
    // compare with it.
    const QString cache = sandbox.filePath(relative ? QStringLiteral(".cache") : cacheHome);
    const QString own = cache + QStringLiteral("/VexaBenchmark");
    if (cacheHome == QLatin1String("none")) {
        qunsetenv("XDG_CACHE_HOME");
        qunsetenv("HOME");
    } else if (cacheHome == QLatin1String("root home")) {
        qunsetenv("XDG_CACHE_HOME");
        qputenv("HOME", "/");
    } else if (relative) {
        qputenv("XDG_CACHE_HOME", "cache");
        qputenv("HOME", QFile::encodeName(sandbox.path()));
    } else {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(cache));
    }
    if (planted == QLatin1String("private")) {
        QVERIFY(QDir().mkpath(own));
        QVERIFY(setMode(own, 0700));
    } else if (planted == QLatin1String("link")) {
        // Making the link's target also makes the cache folder above it, which must exist before
        // the link can be placed there.
        QVERIFY(QDir().mkpath(cache + QStringLiteral("/elsewhere")));
        QVERIFY(QFile::link(cache + QStringLiteral("/elsewhere"), own));
    }
    // Some machines have a /.cache already, so the test compares before and after instead of
    // demanding that there is none.
    const bool rootCacheExisted = QFileInfo::exists(QStringLiteral("/.cache"));

    const platform::UserFolder chosen = platform::userCacheFolder();
    // Done before the result is checked: a failing check returns at once and would leave this
    // row's settings to the rows after it.
    qputenv("XDG_CACHE_HOME", savedCache);
    qputenv("HOME", savedHome);

    if (refusal.isEmpty()) {
        QCOMPARE(chosen.path, own);
        const QFileInfo made(own);
        QVERIFY(made.isDir() && !made.isSymLink());
        QCOMPARE(made.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther),
            QFile::Permissions());
        return;
    }
    QVERIFY(chosen.path.isEmpty());
    // Compares the end alone, because a refusal may begin with the folder's path, which changes
    // with the sandbox.
    QVERIFY2(chosen.refusal.endsWith(refusal), qPrintable(chosen.refusal));
    // A refusal must leave nothing behind. Run by the superuser, a wrong attempt to make /.cache
    // would succeed and show up here.
    QCOMPARE(QFileInfo::exists(QStringLiteral("/.cache")), rootCacheExisted);
}

QTEST_GUILESS_MAIN(tst_userfolder)
#include "tst_userfolder.moc"
