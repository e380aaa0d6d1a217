// Stands in for 7-Zip where a test needs an unpacking it can dictate. Takes 7-Zip's arguments
// ("x", "-y", archive, "-o<folder>") and acts on what lies beside it:
//   unpacked/       copied into the output folder, as if unpacked from the archive
//   remove-output   the output folder is removed afterwards
//   hang            then it writes its process id to extractor.pid and waits 60 s
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <cstring>

namespace {

bool copyTree(const QString &from, const QString &to)
{
    QDirIterator it(
        from, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(source);
        if (it.fileInfo().isDir()) {
            if (!QDir().mkpath(target))
                return false;
        } else {
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::remove(target);
            if (!QFile::copy(source, target))
                return false;
        }
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    const QString home = QFileInfo(QFile::decodeName(argv[0])).absolutePath();
    QString output;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "-o", 2) == 0)
            output = QFile::decodeName(argv[i] + 2);
    }
    if (output.isEmpty())
        return 7;
    QDir().mkpath(output);
    if (QFileInfo(home + QStringLiteral("/unpacked")).isDir()
        && !copyTree(home + QStringLiteral("/unpacked"), output))
        return 2;
    if (QFileInfo::exists(home + QStringLiteral("/remove-output")))
        QDir(output).removeRecursively();
    if (QFileInfo::exists(home + QStringLiteral("/hang"))) {
        QFile pid(home + QStringLiteral("/extractor.pid"));
        if (pid.open(QIODevice::WriteOnly))
            pid.write(QByteArray::number(QCoreApplication::applicationPid()));
        pid.close();
        QThread::sleep(60);
    }
    return 0;
}
