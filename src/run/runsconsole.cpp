/*
 * Splits the single run's report into lines and divides them by isFigure: machineLines keeps the
 * heading and the lines that are not figures, renderLine joins the figures into one line.
 */
#include "run/runsconsole.h"

#include <QList>

namespace runsconsole {

namespace {

// The single run's report, line by line, so that both say the same in the same form.
QList<QByteArray> reportLines(const RunRecord &run)
{
    return resultrecord::consoleReport(run, QString(), true).split('\n');
}

// The colon and space belong to the match, so a longer key with the same beginning is not taken
// for a figure.
bool isFigure(const QByteArray &line)
{
    for (const char *key : { "averageFPS: ", "picTime: ", "videoTime: ", "totalTime: " }) {
        if (line.startsWith(key))
            return true;
    }
    return false;
}

} // namespace

QByteArray machineLines(const RunRecord &run)
{
    const QList<QByteArray> lines = reportLines(run);
    // The heading is kept whatever it says; the loop starts after it.
    QByteArray text = lines.value(0) + '\n';
    for (int i = 1; i < lines.size(); ++i) {
        if (!lines.at(i).isEmpty() && !isFigure(lines.at(i)))
            text += lines.at(i) + '\n';
    }
    return text + '\n';
}

QByteArray renderLine(int render, int renders, const RunRecord &run, const QString &savedTo,
    bool saved, const QString &why)
{
    QList<QByteArray> figures;
    for (const QByteArray &line : reportLines(run)) {
        if (isFigure(line))
            figures.append(line);
    }
    QByteArray text = "Render " + QByteArray::number(render) + " of " + QByteArray::number(renders)
        + ": " + figures.join(", ");
    // The reason is added only after a failure, and only if there is one.
    if (!savedTo.isEmpty())
        text += (saved ? "; saved to " : "; could not be saved to ") + savedTo.toUtf8()
            + (saved || why.isEmpty() ? QByteArray() : ": " + why.toUtf8());
    return text + '\n';
}

} // namespace runsconsole
