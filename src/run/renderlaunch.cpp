/*
 * Finds the renderer's launcher, builds its arguments and turns its raw output into log lines. The
 * functions share no state. Unfinished output waits in the caller's buffer, which must come back
 * with each new chunk, the last time with atEnd.
 */
#include "run/renderlaunch.h"

#include "platform/executables.h"

#include <QDir>
#include <QStandardPaths>

namespace renderlaunch {

QString findLauncher(const QString &programDir, const QString &installPath)
{
    const QString name = platform::executableName(QStringLiteral("vexa_launcher.exe"));
    QStringList folders;
    for (const QString &folder : { programDir, installPath }) {
        if (!folder.isEmpty())
            folders << folder;
    }
    // Qt takes an empty folder list as the search path, which the next line tries anyway.
    const QString found
        = folders.isEmpty() ? QString() : QStandardPaths::findExecutable(name, folders);
    return found.isEmpty() ? QStandardPaths::findExecutable(name) : found;
}

QStringList launcherArguments(const QString &sceneDir)
{
    return {
        QStringLiteral("-startOption=1"),
        QStringLiteral("-startFile=")
            + QDir::toNativeSeparators(sceneDir + QStringLiteral("/BenchmarkScene.vxs")),
        QStringLiteral("-renderOutputDir=") + QDir::toNativeSeparators(sceneDir),
    };
}

QStringList takeOutputLines(QByteArray &pending, const QByteArray &more, bool atEnd)
{
    QStringList lines;
    auto take = [&lines](const QByteArray &bytes) {
        // UTF-8 needs at most four bytes a character, so this bounds the decoding yet keeps 1000
        // characters.
        QString line = QString::fromLocal8Bit(bytes.left(longestOutputLine * 4));
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line.truncate(longestOutputLine);
        for (QChar &c : line) {
            if (c.category() == QChar::Other_Control)
                c = QLatin1Char('?');
        }
        lines.append(line);
    };
    // Joined before decoding, so a character split between two chunks within a line stays whole.
    pending += more;
    int start = 0;
    for (int end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n', start)) {
        take(pending.mid(start, end - start));
        start = end + 1;
    }
    // Done once, after the loop: "a\nb\nc" gives two lines, start is 4 and "c" stays pending.
    pending.remove(0, start);
    // A line without end beyond any line's length is logged in pieces, so that what waits stays
    // bounded however the renderer writes.
    while (pending.size() > longestOutputLine * 4) {
        take(pending.left(longestOutputLine * 4));
        pending.remove(0, longestOutputLine * 4);
    }
    if (atEnd && !pending.isEmpty()) {
        take(pending);
        pending.clear();
    }
    return lines;
}

} // namespace renderlaunch
