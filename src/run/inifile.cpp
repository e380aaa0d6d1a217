#include "inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

namespace inifile {

bool holdsOnlyText(const QByteArray &text)
{
    // What is left once everything QSettings may drop between the characters of a value is
    // dropped: quotes, escapes (an unknown one stands for nothing, a backslash before a line
    // break joins the lines) and blanks. Dropping more than QSettings does only refuses more.
    QByteArray joined;
    joined.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '\\') {
            if (i + 1 >= text.size())
                break;
            const char escaped = text.at(++i);
            // Hexadecimal and octal escapes can stand for any character at all.
            if (escaped == 'x' || escaped == 'X' || (escaped >= '0' && escaped <= '7'))
                return false;
            continue;
        }
        if (c == '"' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        joined.append(c);
    }
    return !joined.contains("@Variant(");
}

QStringList readTexts(const QString &path, const QStringList &keys, qint64 sizeLimit)
{
    QStringList values;
    for (int i = 0; i < keys.size(); ++i)
        values.append(QString());
    const QFileInfo info(path);
    if (!info.isFile() || info.size() > sizeLimit)
        return values;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !holdsOnlyText(file.read(info.size() + 1)))
        return values;
    file.close();
    const QSettings settings(path, QSettings::IniFormat);
    for (int i = 0; i < keys.size(); ++i)
        values[i] = settings.value(keys.at(i)).toString();
    return values;
}

} // namespace inifile
