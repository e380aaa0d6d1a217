/*
 * Builds one real file-system object per table row and checks what platform::readBoundedFile()
 * makes of it. Each row names a kind of object, its content and a byte limit; prepare() turns the
 * kind into a path inside a temporary folder, or passes a system path through unchanged. The read
 * is then timed and compared with the row: success, bytes, whether they were cut, and the reason
 * for a refusal. platform::regularFileProblem() must give the same reason for the same path.
 */
#include "platform/boundedfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

// Reading files that outside settings name: only regular files, never waiting, never more than
// the limit, on real files, pipes, folders and the kernel's own trees.
class tst_boundedfile : public QObject
{
    Q_OBJECT

private slots:
    // QtTest pairs these by name: reads_data() fills the table, then reads() runs once per row.
    void reads_data();
    void reads();
};

namespace {

// Puts what kind names at dir/name and returns its path; empty when it cannot be made here.
QString prepare(const QString &dir, const QString &kind, const QByteArray &content)
{
    const QString path = dir + QStringLiteral("/file");
    const QByteArray encoded = QFile::encodeName(path);
    if (kind == QLatin1String("file")) {
        QFile file(path);
        // A short write counts as a failure, so a row never runs against half its content. The
        // file closes, and so flushes, when it leaves this block.
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() ? path
                                                                                        : QString();
    }
    if (kind == QLatin1String("pipe"))
        return ::mkfifo(encoded.constData(), 0600) == 0 ? path : QString();
    if (kind == QLatin1String("link to a pipe")) {
        const QString pipe = dir + QStringLiteral("/pipe");
        // The link takes the name "file", so the path under test is the link and its target is the
        // pipe beside it.
        return ::mkfifo(QFile::encodeName(pipe).constData(), 0600) == 0 && QFile::link(pipe, path)
            ? path
            : QString();
    }
    if (kind == QLatin1String("folder"))
        return QDir().mkdir(path) ? path : QString();
    // Nothing is created, yet the path is returned: an empty path would mean that the set-up
    // failed.
    if (kind == QLatin1String("missing"))
        return path;
    // A path of the system's own.
    return kind;
}

} // namespace

void tst_boundedfile::reads_data()
{
    QTest::addColumn<QString>("kind"); // what lies at the path
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("bytes"); // what is read; for the kernel's files, its start
    QTest::addColumn<bool>("cut");
    QTest::addColumn<QString>("why");

    QTest::newRow("a regular file") << "file" << QByteArray("MemTotal: 1 kB\n") << qint64(64)
                                    << true << QByteArray("MemTotal: 1 kB\n") << false << "";
    // Four bytes against a limit of 4 are not cut, so reaching the limit is not enough: cut means
    // that more bytes follow.
    QTest::newRow("a file as long as the limit")
        << "file" << QByteArray("abcd") << qint64(4) << true << QByteArray("abcd") << false << "";
    QTest::newRow("a file longer than the limit is cut")
        << "file" << QByteArray("abcdef") << qint64(4) << true << QByteArray("abcd") << true << "";
    QTest::newRow("an empty file")
        << "file" << QByteArray() << qint64(4) << true << QByteArray() << false << "";
    // The file holds 204800 bytes and the limit is 153600, so exactly the first 153600 must come
    // back.
    QTest::newRow("a file past one read's chunk")
        << "file" << QByteArray(200 * 1024, 'x') << qint64(150 * 1024) << true
        << QByteArray(150 * 1024, 'x') << true << "";
    // A plain blocking open of a FIFO for reading waits until some process opens it for writing,
    // which never happens here.
    QTest::newRow("a named pipe without a writer") << "pipe" << QByteArray() << qint64(64) << false
                                                   << QByteArray() << false << "it is a named pipe";
    QTest::newRow("a link to a named pipe")
        << "link to a pipe" << QByteArray() << qint64(64) << false << QByteArray() << false
        << "it is a named pipe";
    QTest::newRow("a folder") << "folder" << QByteArray() << qint64(64) << false << QByteArray()
                              << false << "it is a folder";
    QTest::newRow("a device that never ends") << "/dev/zero" << QByteArray() << qint64(64) << false
                                              << QByteArray() << false << "it is a device";
    QTest::newRow("a missing file") << "missing" << QByteArray() << qint64(64) << false
                                    << QByteArray() << false << "No such file or directory";
    // The kernel's files claim a size of 0 and are read all the same.
    QTest::newRow("a proc file of size 0")
        << "/proc/self/stat" << QByteArray() << qint64(4096) << true
        << QByteArray::number(QCoreApplication::applicationPid()) + " (" << false << "";
    // The setting differs between machines, so no start is expected; reads() still demands that
    // something was read.
    QTest::newRow("a sysfs file of size 0")
        << "/sys/kernel/mm/transparent_hugepage/enabled" << QByteArray() << qint64(4096) << true
        << QByteArray() << false << "";
}

void tst_boundedfile::reads()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(qint64, limit);
    QFETCH(bool, ok);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, cut);
    QFETCH(QString, why);

    // The folder belongs to one row, so the fixed names "file" and "pipe" cannot clash between
    // rows.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = prepare(dir.path(), kind, content);
    QVERIFY(!path.isEmpty());
    if (path.startsWith(QLatin1String("/sys/")) && !QFile::exists(path))
        QSKIP("this kernel has no such file");

    QElapsedTimer clock;
    clock.start();
    const platform::BoundedRead read = platform::readBoundedFile(path, limit);
    QVERIFY2(clock.elapsed() < 2000, "the read waited");
    QCOMPARE(read.ok, ok);
    QCOMPARE(read.why, why);
    // For a readable file both reasons are empty.
    QCOMPARE(platform::regularFileProblem(path), why);
    QCOMPARE(read.cut, cut);
    if (path.startsWith(QLatin1String("/proc/")) || path.startsWith(QLatin1String("/sys/"))) {
        QVERIFY2(read.bytes.startsWith(bytes) && !read.bytes.isEmpty(), read.bytes.constData());
        // Fewer bytes than the limit show that the read stopped at the end of the file, which
        // agrees with cut being false.
        QVERIFY(read.bytes.size() < limit);
    } else {
        QCOMPARE(read.bytes, bytes);
    }
}

QTEST_GUILESS_MAIN(tst_boundedfile)
#include "tst_boundedfile.moc"
