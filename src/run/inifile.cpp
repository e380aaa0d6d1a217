#include "run/inifile.h"

#include "platform/boundedfile.h"

#include <QHash>

namespace inifile {

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// Only blanks are dropped around keys: QSettings keeps other controls in them, though not
// around group names.
QStringRef trimmedName(QStringRef name)
{
    int start = 0;
    int end = name.size();
    while (start < end && isBlank(name.at(start)))
        ++start;
    while (end > start && isBlank(name.at(end - 1)))
        --end;
    return name.mid(start, end - start);
}

bool isLineEnd(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r');
}

int hexDigit(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

// A line break that follows a backslash is one "\r", "\n", "\r\n" or "\n\r".
int skipLineBreak(const QString &text, int pos)
{
    const QChar first = text.at(pos++);
    if (pos < text.size() && isLineEnd(text.at(pos)) && text.at(pos) != first)
        ++pos;
    return pos;
}

// Group names and keys as QSettings writes them: "%XX" for a Latin-1 character, "%UXXXX" for
// any other, and "\" for the "/" between groups.
QString unescapedKey(const QString &key)
{
    QString result;
    result.reserve(key.size());
    for (int i = 0; i < key.size(); ++i) {
        const QChar c = key.at(i);
        if (c == QLatin1Char('\\')) {
            result += QLatin1Char('/');
            continue;
        }
        if (c == QLatin1Char('%')) {
            const bool wide = i + 1 < key.size() && key.at(i + 1) == QLatin1Char('U');
            const int first = wide ? i + 2 : i + 1;
            const int digits = wide ? 4 : 2;
            if (first + digits <= key.size()) {
                int code = 0;
                int d = 0;
                for (; d < digits; ++d) {
                    const int digit = hexDigit(key.at(first + d));
                    if (digit < 0)
                        break;
                    code = code * 16 + digit;
                }
                if (d == digits) {
                    result += QChar(ushort(code));
                    i = first + digits - 1;
                    continue;
                }
            }
        }
        result += c;
    }
    return result;
}

QString escapedCharacter(QChar code)
{
    switch (code.unicode()) {
    case 'a':
        return QStringLiteral("\a");
    case 'b':
        return QStringLiteral("\b");
    case 'f':
        return QStringLiteral("\f");
    case 'n':
        return QStringLiteral("\n");
    case 'r':
        return QStringLiteral("\r");
    case 't':
        return QStringLiteral("\t");
    case 'v':
        return QStringLiteral("\v");
    case '"':
    case '?':
    case '\'':
    case '\\':
        return QString(code);
    default:
        // An unknown escape stands for nothing.
        return QString();
    }
}

// Qt's own forms for a size, a point and a rectangle: whole arguments split by single blanks.
bool isGeometry(const QString &text)
{
    struct Form
    {
        QLatin1String prefix;
        int arguments;
    };
    const Form forms[] = { { QLatin1String("@Rect("), 4 }, { QLatin1String("@Size("), 2 },
        { QLatin1String("@Point("), 2 } };
    for (const Form &form : forms) {
        if (text.startsWith(form.prefix)) {
            const QStringRef inner
                = text.midRef(form.prefix.size(), text.size() - form.prefix.size() - 1);
            return !inner.contains(QLatin1Char(')'))
                && inner.split(QLatin1Char(' ')).size() == form.arguments;
        }
    }
    return false;
}

// The value as QSettings' toString() gives it, except that what it would rebuild from a binary
// stream stays text.
QString resolvedForms(const QString &text)
{
    if (!text.startsWith(QLatin1Char('@')))
        return text;
    if (text.endsWith(QLatin1Char(')'))) {
        for (const QLatin1String prefix :
            { QLatin1String("@String("), QLatin1String("@ByteArray(") }) {
            if (text.startsWith(prefix))
                return text.mid(prefix.size(), text.size() - prefix.size() - 1);
        }
        // A size, point, rectangle or nothing: none of them is a text.
        if (isGeometry(text) || text == QLatin1String("@Invalid()"))
            return QString();
    }
    if (text.startsWith(QLatin1String("@@")))
        return text.mid(1);
    return text;
}

struct Line
{
    int start = 0;
    int end = 0; // before a comment
    int equals = -1;
};

// One line from pos on: a backslash keeps the next character (a line break too) and quotes keep
// line breaks, "=" and ";" as they are; ";" starts a comment.
Line readLine(const QString &text, int &pos)
{
    Line line;
    line.start = pos;
    bool inQuotes = false;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (c == QLatin1Char('\\')) {
            ++pos;
            if (pos < text.size())
                pos = isLineEnd(text.at(pos)) ? skipLineBreak(text, pos) : pos + 1;
            continue;
        }
        if (c == QLatin1Char('"')) {
            inQuotes = !inQuotes;
        } else if (!inQuotes) {
            if (isLineEnd(c))
                break;
            if (c == QLatin1Char('=') && line.equals < 0)
                line.equals = pos;
            if (c == QLatin1Char(';')) {
                line.end = pos;
                while (pos < text.size() && !isLineEnd(text.at(pos)))
                    ++pos;
                return line;
            }
        }
        ++pos;
    }
    line.end = pos;
    return line;
}

// Group names and keys are matched without regard to letter case, as the system reads INI files
// and the registry store its names: "[version] installerversion" is "Version/InstallerVersion".
// The last of the spellings in the file gives the value.
QString foldedKey(const QString &key)
{
    return key.toCaseFolded();
}

// Every key of the text with its last value text, not yet resolved, by its folded name.
QHash<QString, QString> rawValues(const QString &text)
{
    QHash<QString, QString> values;
    // Empty for the keys of no group; "[]" starts a group no key asked for can name.
    QString group;
    bool root = true;
    int pos = text.startsWith(QChar(0xFEFF)) ? 1 : 0;
    while (pos < text.size()) {
        const QChar c = text.at(pos);
        if (isBlank(c) || isLineEnd(c)) {
            ++pos;
            continue;
        }
        if (c == QLatin1Char(';')) {
            while (pos < text.size() && !isLineEnd(text.at(pos)))
                ++pos;
            continue;
        }
        const Line line = readLine(text, pos);
        const QStringRef content = text.midRef(line.start, line.end - line.start);
        if (c == QLatin1Char('[')) {
            const int close = content.indexOf(QLatin1Char(']'));
            const QString name = content.mid(1, close < 0 ? -1 : close - 1).trimmed().toString();
            // [General] holds the keys of no group; a group of that name is written [%General].
            root = name.compare(QLatin1String("General"), Qt::CaseInsensitive) == 0;
            if (root)
                group.clear();
            else if (name == QLatin1String("%General"))
                group = QStringLiteral("General");
            else
                group = unescapedKey(name);
            continue;
        }
        if (line.equals < 0)
            continue;
        const QString key = unescapedKey(
            trimmedName(text.midRef(line.start, line.equals - line.start)).toString());
        values.insert(foldedKey(root ? key : group + QLatin1Char('/') + key),
            text.mid(line.equals + 1, line.end - line.equals - 1));
    }
    return values;
}

// The value text after "=" as the text it stands for: quotes and escapes resolved, blanks around
// it dropped, Qt's "@String(...)", "@ByteArray(...)" and "@@" unwrapped.
QString valueText(const QString &raw)
{
    QString result;
    bool quoted = false;
    bool inQuotes = false;
    // Blanks that escapes stand for are kept at the end.
    int keep = 0;
    int i = 0;
    const auto skipBlanks = [&] {
        while (i < raw.size() && isBlank(raw.at(i)))
            ++i;
    };
    skipBlanks();
    while (i < raw.size()) {
        const QChar c = raw.at(i);
        if (c == QLatin1Char('\\')) {
            keep = result.size();
            if (++i >= raw.size())
                break;
            const QChar code = raw.at(i++);
            if (code == QLatin1Char('x')) {
                // One UTF-16 code unit; "\x" without a digit stands for nothing.
                const int first = i;
                ushort unit = 0;
                for (; i < raw.size() && hexDigit(raw.at(i)) >= 0; ++i)
                    unit = ushort(unit * 16 + hexDigit(raw.at(i)));
                if (i > first)
                    result += QChar(unit);
            } else if (code >= QLatin1Char('0') && code <= QLatin1Char('7')) {
                ushort unit = ushort(code.unicode() - '0');
                for (; i < raw.size() && raw.at(i) >= QLatin1Char('0')
                     && raw.at(i) <= QLatin1Char('7');
                     ++i)
                    unit = ushort(unit * 8 + (raw.at(i).unicode() - '0'));
                result += QChar(unit);
            } else if (isLineEnd(code)) {
                i = skipLineBreak(raw, i - 1);
            } else {
                result += escapedCharacter(code);
            }
            keep = result.size();
        } else if (c == QLatin1Char('"')) {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes)
                skipBlanks();
        } else if (c == QLatin1Char(',') && !inQuotes) {
            // A list of texts, which is no single text.
            return QString();
        } else {
            result += c;
            ++i;
        }
    }
    if (!quoted) {
        int end = result.size();
        while (end > keep && isBlank(result.at(end - 1)))
            --end;
        result.truncate(end);
    }
    return resolvedForms(result);
}

// A key asked for as QSettings takes it: a backslash for "/", no empty group names.
QString requestedKey(QString key)
{
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return key.split(QLatin1Char('/'), Qt::SkipEmptyParts).join(QLatin1Char('/'));
}

} // namespace

QStringList readTexts(const QString &path, const QStringList &keys, qint64 sizeLimit)
{
    QStringList values;
    for (int i = 0; i < keys.size(); ++i)
        values.append(QString());
    const platform::BoundedRead read = platform::readBoundedFile(path, sizeLimit);
    if (!read.ok || read.cut)
        return values;
    const QByteArray &bytes = read.bytes;
    // Text the renderer writes is ASCII with escapes; other bytes are taken as UTF-8.
    const QHash<QString, QString> raw
        = rawValues(QString::fromUtf8(bytes.constData(), bytes.size()));
    for (int i = 0; i < keys.size(); ++i) {
        if (keys.at(i).isEmpty())
            continue;
        const auto found = raw.constFind(foldedKey(requestedKey(keys.at(i))));
        if (found != raw.constEnd())
            values[i] = valueText(found.value());
    }
    return values;
}

} // namespace inifile
