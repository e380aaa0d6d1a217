#include "run/displaywidth.h"

#include "platform/textwidth.h"

#include <QChar>
#include <QVector>

namespace displaywidth {

int columns(uint codePoint)
{
    // Hangul's medial vowels and final consonants join the initial before them.
    if (codePoint >= 0x1160 && codePoint <= 0x11FF)
        return 0;
    switch (QChar::category(codePoint)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
    case QChar::Other_Format:
        return 0;
    default:
        break;
    }
    return platform::isWideCharacter(codePoint) ? 2 : 1;
}

int columns(const QString &text)
{
    int width = 0;
    for (const uint codePoint : text.toUcs4())
        width += columns(codePoint);
    return width;
}

QString padded(const QString &text, int width)
{
    return text + QString(qMax(0, width - columns(text)), QLatin1Char(' '));
}

QString cut(const QString &text, int width)
{
    const QVector<uint> points = text.toUcs4();
    int used = 0;
    int kept = 0;
    while (kept < points.size() && used + columns(points.at(kept)) <= width)
        used += columns(points.at(kept++));
    return QString::fromUcs4(points.constData(), kept);
}

QString terminalLine(const QString &text, int terminalColumns)
{
    if (terminalColumns <= 0)
        return text;
    const int room = terminalColumns - 1;
    if (columns(text) <= room)
        return text;
    if (room < 1)
        return QString();
    return cut(text, room - 1) + QChar(0x2026);
}

} // namespace displaywidth
