#include "platform/userfolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString ownName = QStringLiteral("VexaBenchmark-") + QString::number(geteuid());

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
};

void tst_userfolder::choosesAFolderNoOneElseCanChange_data()
{
    QTest::addColumn<int>("mode"); // of the folder given
    QTest::addColumn<QString>("ownFolder"); // what lies in it under the user's own name
    QTest::addColumn<QString>("expected"); // "." the folder itself, "own" the user's own in it

    QTest::newRow("the user's private folder") << 0700 << ""
                                               << ".";
    QTest::newRow("readable by others, writable only by the user") << 0755 << ""
                                                                   << ".";
    QTest::newRow("shared temporary folder") << 01777 << ""
                                             << "own";
    QTest::newRow("own folder made earlier") << 01777 << "private"
                                             << "own";
    QTest::newRow("shared without the sticky bit") << 0777 << ""
                                                   << "";
    QTest::newRow("group may write, no sticky bit") << 0770 << ""
                                                    << "";
    QTest::newRow("a link planted under the user's name") << 01777 << "link"
                                                          << "";
    QTest::newRow("a file planted under the user's name") << 01777 << "file"
                                                          << "";
    QTest::newRow("own folder that others may write into") << 01777 << "open"
                                                           << "";
    QTest::newRow("folder of another user under the user's name") << 01777 << "foreign"
                                                                  << "";
}

void tst_userfolder::choosesAFolderNoOneElseCanChange()
{
    QFETCH(int, mode);
    QFETCH(QString, ownFolder);
    QFETCH(QString, expected);

    QTemporaryDir sandbox;
    QVERIFY(sandbox.isValid());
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
        if (geteuid() != 0)
            QSKIP("only the superuser can give a folder to another user");
        QVERIFY(QDir().mkdir(own));
        QVERIFY(setMode(own, 0700));
        QVERIFY(chown(QFile::encodeName(own).constData(), 65534, 65534) == 0);
    }
    QVERIFY(setMode(folder, static_cast<mode_t>(mode)));

    const QString chosen = platform::userOnlyFolder(folder + QLatin1Char('/'));
    const QString wanted = expected == QLatin1String(".") ? folder
        : expected == QLatin1String("own")                ? own
                                                          : QString();
    QCOMPARE(chosen, wanted);
    if (expected == QLatin1String("own")) {
        const QFileInfo made(own);
        QVERIFY(made.isDir() && !made.isSymLink());
        QCOMPARE(made.permissions() & (QFile::WriteGroup | QFile::WriteOther | QFile::ReadOther),
            QFile::Permissions());
    }
    QVERIFY(setMode(folder, 0700)); // so that the sandbox can be removed
}

QTEST_GUILESS_MAIN(tst_userfolder)
#include "tst_userfolder.moc"
