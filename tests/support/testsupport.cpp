/*
 * Gives tests helpers for files, for the program's modules and fonts, for pictures and for checks
 * on processes. Failures come back as plain values: readFile gives an empty array for a file it
 * cannot open, and the search through the linker's accounts builds on that, passing over such a
 * file as one that does not name the benchmark.
 */
#include "testsupport.h"

#include "platform/display.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPixmap>
#include <QRegularExpression>
#include <QWidget>

namespace testsupport {

bool writeFile(const QString &path, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(content) == content.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void findProgramModules()
{
    QCoreApplication::addLibraryPath(QStringLiteral(VEXA_PROGRAM_DIR));
}

void useProgramFonts()
{
    platform::installFontSubstitutes();
}

void screenshot(QWidget &window, const QString &name)
{
    const QString dir = qEnvironmentVariable("VEXA_SCREENSHOT_DIR");
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    useProgramFonts();
    window.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

QStringList benchmarkLoadedLibraries(const QString &accountPrefix)
{
    // An account belongs to the benchmark when some library is listed as needed by that program;
    // the launcher's and renderer's accounts lack such a line.
    static const QRegularExpression benchmark(
        QStringLiteral("needed by \\S*/VexaBenchmark \\[0\\]"));
    // Libraries opened at run time are logged as "dynamically loaded", linked ones as "needed by",
    // so this leaves out the linked ones.
    static const QRegularExpression file(
        QStringLiteral("file=(\\S+) \\[0\\];  dynamically loaded"));
    const QFileInfo prefix(accountPrefix);
    // The linker appends a dot and the process ID to the prefix: for /tmp/ld it writes files such
    // as /tmp/ld.1234.
    for (const QFileInfo &account :
        QDir(prefix.path()).entryInfoList({ prefix.fileName() + QStringLiteral(".*") })) {
        const QString text = QString::fromUtf8(readFile(account.filePath()));
        if (!benchmark.match(text).hasMatch())
            continue;
        QStringList loaded;
        QRegularExpressionMatchIterator matches = file.globalMatch(text);
        while (matches.hasNext())
            loaded << matches.next().captured(1);
        return loaded;
    }
    return { QStringLiteral("<no account of the benchmark's process>") };
}

bool inOwnPidNamespace()
{
    // The namespace's first process has PID 1 there and is named in the namespace's own /proc.
    QFile init(QStringLiteral("/proc/1/cmdline"));
    if (!init.open(QIODevice::ReadOnly))
        return false;
    // Arguments in cmdline are separated by NUL bytes, so the first piece is the program, compared
    // without its folder.
    const QByteArray program = init.readAll().split('\0').value(0);
    return QFileInfo(QString::fromLocal8Bit(program)).fileName() == QLatin1String("namespaceinit");
}

} // namespace testsupport
