#include "platform/linux/regfile.h"

#include "base/textcut.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

#include <algorithm>
#include <cstring>
#include <functional>

namespace {

const QString headerV5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString headerV4 = QStringLiteral("REGEDIT4");

enum class Encoding { utf16, utf8, utf8WithMark };

// A UTF-8 store's bytes that are no text (a stray byte, another program's binary data) are held
// in the text as the lone surrogates U+DC80 to U+DCFF, one for each byte, and written back as
// those bytes; a line that holds one is no line of the export's and is passed over.
constexpr char16_t escapedByteBase = 0xDC00;

bool isEscapedByte(char16_t unit)
{
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

// The length of the UTF-8 sequence at pos, or 0 when the bytes there are no character.
int utf8SequenceAt(const QByteArray &bytes, int pos)
{
    const auto byte = [&](int i) { return static_cast<uchar>(bytes.at(i)); };
    const uchar lead = byte(pos);
    if (lead < 0x80)
        return 1;
    int length = 0;
    uint lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        lowest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        lowest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        lowest = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > bytes.size())
        return 0;
    uint code = lead & (0xFF >> (length + 1));
    for (int i = 1; i < length; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (byte(pos + i) & 0x3F);
    }
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code < lowest || code > 0x10FFFF || surrogate ? 0 : length;
}

QString decodeUtf8(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (int pos = 0; pos < bytes.size();) {
        const int length = utf8SequenceAt(bytes, pos);
        if (length == 0) {
            text.append(QChar(char16_t(escapedByteBase + static_cast<uchar>(bytes.at(pos)))));
            ++pos;
            continue;
        }
        text.append(QString::fromUtf8(bytes.constData() + pos, length));
        pos += length;
    }
    return text;
}

QByteArray encodeUtf8(const QString &text)
{
    QByteArray bytes;
    int run = 0;
    for (int i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !isEscapedByte(text.at(i).unicode()))
            continue;
        bytes += text.midRef(run, i - run).toUtf8();
        if (i < text.size())
            bytes.append(static_cast<char>(text.at(i).unicode() - escapedByteBase));
        run = i + 1;
    }
    return bytes;
}

// The file's text, and a last byte of a UTF-16 file that is half a code unit.
struct Decoded
{
    QString text;
    Encoding encoding = Encoding::utf8;
    QByteArray tail;
};

Decoded decode(const QByteArray &bytes)
{
    Decoded decoded;
    if (bytes.startsWith("\xFF\xFE")) {
        // Code unit by code unit, so that the text is the file's to the last unit.
        const int units = (bytes.size() - 2) / 2;
        decoded.text.resize(units);
        std::memcpy(decoded.text.data(), bytes.constData() + 2, size_t(units) * 2);
        decoded.tail = bytes.mid(2 + units * 2);
        decoded.encoding = Encoding::utf16;
        return decoded;
    }
    const bool marked = bytes.startsWith("\xEF\xBB\xBF");
    decoded.text = decodeUtf8(marked ? bytes.mid(3) : bytes);
    decoded.encoding = marked ? Encoding::utf8WithMark : Encoding::utf8;
    return decoded;
}

QByteArray encode(const QString &text, Encoding encoding, const QByteArray &tail = QByteArray())
{
    switch (encoding) {
    case Encoding::utf16:
        return QByteArray("\xFF\xFE", 2)
            + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2) + tail;
    case Encoding::utf8WithMark:
        return QByteArray("\xEF\xBB\xBF") + encodeUtf8(text) + tail;
    case Encoding::utf8:
        break;
    }
    return encodeUtf8(text) + tail;
}

// A line of a UTF-8 store holding a surrogate without its pair holds bytes that are no text.
bool holdsNoText(const QString &line)
{
    for (int i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c.isHighSurrogate() && i + 1 < line.size() && line.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return true;
    }
    return false;
}

// A string value's text between its quotes, with the export's escapes undone.
bool unquote(const QString &quoted, int &pos, QString &out)
{
    if (pos >= quoted.size() || quoted.at(pos) != QLatin1Char('"'))
        return false;
    out.clear();
    for (++pos; pos < quoted.size(); ++pos) {
        const QChar c = quoted.at(pos);
        if (c == QLatin1Char('\\') && pos + 1 < quoted.size()) {
            out.append(quoted.at(++pos));
        } else if (c == QLatin1Char('"')) {
            ++pos;
            return true;
        } else {
            out.append(c);
        }
    }
    return false;
}

bool hexBytes(const QString &text, QByteArray &out)
{
    out.clear();
    const QStringList parts = text.split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        bool ok = false;
        const uint byte = part.trimmed().toUInt(&ok, 16);
        if (!ok || byte > 0xFF)
            return false;
        out.append(static_cast<char>(byte));
    }
    return true;
}

QString utf16Text(const QByteArray &bytes)
{
    QString text = QString::fromUtf16(
        reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    return text;
}

// The value of `"name"=data`; false when the data is malformed.
bool parseData(const QString &data, QVariant &value)
{
    if (data.startsWith(QLatin1Char('"'))) {
        int pos = 0;
        QString text;
        if (!unquote(data, pos, text) || !data.mid(pos).trimmed().isEmpty())
            return false;
        value = text;
        return true;
    }
    if (data.startsWith(QLatin1String("dword:"))) {
        bool ok = false;
        const QString digits = data.mid(6).trimmed();
        const uint number = digits.toUInt(&ok, 16);
        if (!ok || digits.size() > 8)
            return false;
        value = number;
        return true;
    }
    const int colon = data.indexOf(QLatin1Char(':'));
    if (colon < 0 || !data.startsWith(QLatin1String("hex")))
        return false;
    const QString type = data.left(colon);
    QByteArray bytes;
    if (!hexBytes(data.mid(colon + 1), bytes))
        return false;
    if (type == QLatin1String("hex(b)")) {
        if (bytes.size() != 8)
            return false;
        quint64 number = 0;
        for (int i = 7; i >= 0; --i)
            number = (number << 8) | static_cast<uchar>(bytes.at(i));
        value = number;
    } else if (type == QLatin1String("hex(4)") && bytes.size() == 4) {
        value = static_cast<uint>(static_cast<uchar>(bytes.at(0))
            | static_cast<uchar>(bytes.at(1)) << 8 | static_cast<uchar>(bytes.at(2)) << 16
            | static_cast<uint>(static_cast<uchar>(bytes.at(3))) << 24);
    } else if (type == QLatin1String("hex(2)")) {
        value = textcut::utf16UpToNul(bytes);
    } else if (type == QLatin1String("hex(7)")) {
        QStringList list = utf16Text(bytes).split(QChar(0));
        while (!list.isEmpty() && list.last().isEmpty())
            list.removeLast();
        value = list;
    } else {
        value = bytes;
    }
    return true;
}

QString hexList(const QByteArray &bytes)
{
    QStringList parts;
    parts.reserve(bytes.size());
    for (char byte : bytes)
        parts.append(QStringLiteral("%1").arg(static_cast<uchar>(byte), 2, 16, QLatin1Char('0')));
    return parts.join(QLatin1Char(','));
}

QByteArray utf16Bytes(const QString &text)
{
    return QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
}

QString quote(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    out.replace(QLatin1Char('"'), QLatin1String("\\\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString formatData(const QVariant &value)
{
    switch (static_cast<int>(value.type())) {
    case QMetaType::Int:
    case QMetaType::UInt:
        return QStringLiteral("dword:%1").arg(value.toUInt(), 8, 16, QLatin1Char('0'));
    case QMetaType::LongLong:
    case QMetaType::ULongLong: {
        const quint64 number = value.toULongLong();
        QByteArray bytes;
        for (int i = 0; i < 8; ++i)
            bytes.append(static_cast<char>((number >> (8 * i)) & 0xFF));
        return QStringLiteral("hex(b):") + hexList(bytes);
    }
    case QMetaType::QByteArray:
        return QStringLiteral("hex:") + hexList(value.toByteArray());
    case QMetaType::QStringList: {
        QByteArray bytes;
        for (const QString &item : value.toStringList())
            bytes += utf16Bytes(item + QChar(0));
        bytes += utf16Bytes(QString(QChar(0)));
        return QStringLiteral("hex(7):") + hexList(bytes);
    }
    default: {
        // Text, and what Windows' own settings store as text (true/false, numbers as text).
        const QString text = value.toString();
        // A line feed between quotes would end the line and leave the file unreadable; such text
        // is written as its UTF-16 bytes, as expandable text, which reads back as the same text.
        if (text.contains(QLatin1Char('\n')))
            return QStringLiteral("hex(2):") + hexList(utf16Bytes(text + QChar(0)));
        return quote(text);
    }
    }
}

// One line of the export, with the lines that continue it: long hex values go on after a
// trailing backslash.
struct Line
{
    QString text; // without the blanks around it, continuations joined
    int start = 0; // where it begins in the file's text
    int end = 0; // where the next line begins
    QString lineBreak; // "\r\n" or "\n"; empty at the end of the text
    bool noText = false; // it holds bytes of a UTF-8 store that are no text
};

// A last value that would go on after the end of the text is no line of the export's: true then.
// It stays in the file as it is.
bool joinLines(const QString &text, QVector<Line> &lines)
{
    lines.clear();
    Line line;
    bool continued = false;
    for (int pos = 0;;) {
        const int feed = text.indexOf(QLatin1Char('\n'), pos);
        int contentEnd = feed < 0 ? text.size() : feed;
        QString lineBreak;
        if (feed >= 0) {
            const bool crlf = feed > pos && text.at(feed - 1) == QLatin1Char('\r');
            contentEnd -= crlf ? 1 : 0;
            lineBreak = crlf ? QStringLiteral("\r\n") : QStringLiteral("\n");
        }
        if (!continued)
            line = Line { QString(), pos, 0, QString() };
        line.text += text.midRef(pos, contentEnd - pos).trimmed();
        line.end = feed < 0 ? text.size() : feed + 1;
        line.lineBreak = lineBreak;
        continued
            = line.text.endsWith(QLatin1Char('\\')) && line.text.contains(QLatin1String("=hex"));
        if (continued)
            line.text.chop(1);
        else
            lines.append(line);
        if (feed < 0)
            break;
        pos = feed + 1;
    }
    return continued;
}

// What one line of the export says.
struct Record
{
    enum Kind { key, keyRemoval, value, valueRemoval };
    Kind kind = key;
    int line = 0;
    QString path; // the key's path as the map holds it: the value's key, for values
    QString entry; // a value's key in the map
    int dataStart = 0; // where a value's data begins in the line's text
    QVariant data;
};

// Every spelling of a name reads as the first one met.
class Spellings
{
public:
    QString of(const QString &parent, const QString &name)
    {
        const QString full = parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
        const QString folded = full.toCaseFolded();
        const auto found = first.constFind(folded);
        if (found != first.constEnd())
            return found.value();
        first.insert(folded, full);
        return full;
    }

    // The spelling already met, without making this one the first.
    QString known(const QString &parent, const QString &name) const
    {
        const QString full = parent.isEmpty() ? name : parent + QLatin1Char('/') + name;
        return first.value(full.toCaseFolded(), full);
    }

    // A key or value that was removed takes its spelling with it.
    void forget(const QString &path)
    {
        const QString folded = path.toCaseFolded();
        for (auto it = first.begin(); it != first.end();) {
            const bool below = folded.isEmpty() || it.key() == folded
                || it.key().startsWith(folded + QLatin1Char('/'));
            it = below ? first.erase(it) : ++it;
        }
    }

private:
    QHash<QString, QString> first;
};

// Why the text is no registry export: its first line that is not empty is not the header.
QString headerProblem(const QVector<Line> &lines, int first)
{
    if (first >= lines.size())
        return QStringLiteral("line 1: no text but blanks");
    const QString &line = lines.at(first).text;
    QString why;
    const QChar bigEndianMark[]
        = { QChar(char16_t(escapedByteBase + 0xFE)), QChar(char16_t(escapedByteBase + 0xFF)) };
    if (line.startsWith(QString(bigEndianMark, 2)))
        why = QStringLiteral("UTF-16 with its bytes in big-endian order; a registry export is "
                             "UTF-16 in little-endian order with a byte-order mark, or UTF-8");
    else if (line.size() > 1 && line.at(1).isNull())
        why = QStringLiteral("UTF-16 without a byte-order mark");
    else if (holdsNoText(line))
        why = QStringLiteral("bytes that are no text");
    else
        why = QStringLiteral("\"%1\" is not the header of a registry export (\"%2\" or \"%3\")")
                  .arg(line.left(40), headerV5, headerV4);
    return QStringLiteral("line %1: %2").arg(first + 1).arg(why);
}

// The export's lines after its header, read one after another: each key line sets the key the
// value lines below it belong to, and every name is spelt as it was first met.
class RecordReader
{
public:
    // A key line, "[HKEY_…\Software\…]", or its removal, "[-HKEY_…]"; false for one without
    // its closing bracket, whose values belong to a key that cannot be told.
    bool readKey(const QString &line, Record &record)
    {
        if (!line.endsWith(QLatin1Char(']'))) {
            inKey = false;
            return false;
        }
        QString path = line.mid(1, line.size() - 2);
        const bool removal = path.startsWith(QLatin1Char('-'));
        if (removal)
            path.remove(0, 1);
        // The hive is the file; keys below it are held with "/" like every QSettings group,
        // and a "/" inside a key's name as "\", as QSettings shows it on Windows.
        QStringList names = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        if (!names.isEmpty())
            names.removeFirst();
        keyPath.clear();
        for (QString name : qAsConst(names)) {
            name.replace(QLatin1Char('/'), QLatin1Char('\\'));
            keyPath = removal ? keySpellings.known(keyPath, name) : keySpellings.of(keyPath, name);
        }
        if (removal) {
            keySpellings.forget(keyPath);
            valueSpellings.forget(keyPath);
        }
        record.kind = removal ? Record::keyRemoval : Record::key;
        record.path = keyPath;
        inKey = !removal;
        return true;
    }

    // A value line, "name"=data, @=data or "name"=- (its removal); false for one that says
    // nothing a store can hold, or that stands outside any key.
    bool readValue(const QString &line, Record &record)
    {
        if (!inKey)
            return false;
        QString name;
        int pos = 0;
        if (line.startsWith(QLatin1Char('@'))) {
            // The key's unnamed value, which QSettings on Windows calls "Default".
            pos = 1;
            name = QStringLiteral("Default");
        } else if (!unquote(line, pos, name)) {
            return false;
        } else if (name.isEmpty()) {
            // An empty name is the unnamed value's too.
            name = QStringLiteral("Default");
        }
        // A "/" in a value name would read as one more key level, and the value would move to
        // another key when the file is written back; QSettings on Windows shows it as "\".
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
            return false;
        record.path = keyPath;
        record.dataStart = pos + 1;
        const QString data = line.mid(pos + 1).trimmed();
        if (data == QLatin1String("-")) {
            record.entry = valueSpellings.of(keyPath, name);
            valueSpellings.forget(record.entry);
            record.kind = Record::valueRemoval;
            return true;
        }
        record.kind = Record::value;
        if (!parseData(data, record.data))
            return false;
        record.entry = valueSpellings.of(keyPath, name);
        return true;
    }

private:
    Spellings keySpellings;
    Spellings valueSpellings;
    QString keyPath;
    bool inKey = false;
};

// A line of the export that says nothing the store can hold (a key's name without its closing
// bracket, a value outside any key, data of no known form, bytes that are no text) is passed
// over, and stays in the file as it is. Only a text without the export's header line is no
// store at all; problem then names the line and why.
bool parseRecords(const QVector<Line> &lines, QVector<Record> &records, QString *problem)
{
    records.clear();
    int first = 0;
    while (first < lines.size() && lines.at(first).text.isEmpty())
        ++first;
    if (first >= lines.size()
        || (lines.at(first).text != headerV5 && lines.at(first).text != headerV4)) {
        if (problem)
            *problem = headerProblem(lines, first);
        return false;
    }

    RecordReader reader;
    for (int i = first + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i).text;
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || lines.at(i).noText)
            continue;
        Record record;
        record.line = i;
        const bool read = line.startsWith(QLatin1Char('[')) ? reader.readKey(line, record)
                                                            : reader.readValue(line, record);
        if (read)
            records.append(record);
    }
    return true;
}

bool isBelow(const QString &entry, const QString &path)
{
    return path.isEmpty() || entry.startsWith(path + QLatin1Char('/'));
}

bool isEmptyKeyEntry(const QString &entry)
{
    return entry.endsWith(QLatin1Char('/'));
}

// The values the records leave, and which record gives each its value.
struct Store
{
    QSettings::SettingsMap values;
    QHash<QString, int> setBy; // a value's entry: the record that set it
    QHash<QString, int> section; // a key's path: the last section of it still standing
    QHash<int, int> sectionEnd; // a section's record: the last record in it
    QSet<QString> standing; // every key there is: those named and those above them

    explicit Store(const QVector<Record> &records)
    {
        int current = -1;
        for (int i = 0; i < records.size(); ++i) {
            const Record &record = records.at(i);
            switch (record.kind) {
            case Record::key:
                section.insert(record.path, i);
                for (int slash = record.path.indexOf(QLatin1Char('/')); slash >= 0;
                     slash = record.path.indexOf(QLatin1Char('/'), slash + 1))
                    standing.insert(record.path.left(slash));
                standing.insert(record.path);
                current = i;
                sectionEnd.insert(i, i);
                break;
            case Record::keyRemoval:
                removeKey(record.path);
                current = -1;
                break;
            case Record::value:
                values.insert(record.entry, record.data);
                setBy.insert(record.entry, i);
                sectionEnd.insert(current, i);
                break;
            case Record::valueRemoval:
                values.remove(record.entry);
                setBy.remove(record.entry);
                sectionEnd.insert(current, i);
                break;
            }
        }
        // A key that holds nothing still counts as a subkey of its parent; the deepest first,
        // so that a key above an empty one needs no entry of its own.
        QStringList paths = standing.values();
        std::sort(paths.begin(), paths.end(), std::greater<QString>());
        for (const QString &path : qAsConst(paths)) {
            if (path.isEmpty())
                continue;
            const QString entry = path + QLatin1Char('/');
            const auto below = values.lowerBound(entry);
            if (below == values.end() || !below.key().startsWith(entry))
                values.insert(entry, QVariant());
        }
    }

    void removeKey(const QString &path)
    {
        for (auto it = values.begin(); it != values.end();)
            it = isBelow(it.key(), path) ? values.erase(it) : ++it;
        for (auto it = setBy.begin(); it != setBy.end();)
            it = isBelow(it.key(), path) ? setBy.erase(it) : ++it;
        for (auto it = section.begin(); it != section.end();)
            it = it.key() == path || isBelow(it.key(), path) ? section.erase(it) : ++it;
        for (auto it = standing.begin(); it != standing.end();)
            it = *it == path || isBelow(*it, path) ? standing.erase(it) : ++it;
    }

    int lastInSection(int sectionRecord) const
    {
        return sectionEnd.value(sectionRecord, sectionRecord);
    }
};

// A key's path in the map as the export names it below the hive.
QString exportPath(const QString &hive, const QString &path)
{
    QString text = hive;
    for (QString name : path.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        text += QLatin1Char('\\') + name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return text;
}

QString valueLine(const QString &name, const QVariant &data)
{
    // The key's unnamed value, which the map calls "Default", is "@" in an export: a quoted
    // "Default" is a value of that name, which an import would make beside it.
    const bool unnamed = name.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0;
    return (unnamed ? QStringLiteral("@") : quote(name)) + QLatin1Char('=') + formatData(data);
}

// A store's text read: its lines and what they say.
struct Export
{
    Decoded decoded;
    QVector<Line> lines;
    QVector<Record> records;
    bool openAtEnd = false; // the text ends in a value that would go on

    bool read(const QByteArray &bytes, QString *problem)
    {
        decoded = decode(bytes);
        openAtEnd = joinLines(decoded.text, lines);
        // Only a UTF-8 store's text holds bytes that are no text; a UTF-16 store's code units
        // are its text, even a surrogate without its pair.
        if (decoded.encoding != Encoding::utf16) {
            for (Line &line : lines)
                line.noText = holdsNoText(line.text);
        }
        return parseRecords(lines, records, problem);
    }
};

// One change of the text: what lies from start to end is replaced.
struct Edit
{
    int start;
    int end;
    QString text;
};

// What an update of a store changes: the values it keeps, those it changes and those it adds.
struct Plan
{
    QSet<QString> kept;
    QMap<QString, QVariant> changed; // by the entry that holds them now
    QMap<QString, QMap<QString, QVariant>> added; // by key path, then name
};

Plan planUpdate(const Store &before, const QSettings::SettingsMap &values)
{
    // Names are not case-sensitive: a value given in another spelling is the same value.
    QHash<QString, QString> beforeSpelling;
    for (auto it = before.values.cbegin(); it != before.values.cend(); ++it)
        beforeSpelling.insert(it.key().toCaseFolded(), it.key());
    QHash<QString, QString> sectionSpelling;
    for (auto it = before.section.cbegin(); it != before.section.cend(); ++it)
        sectionSpelling.insert(it.key().toCaseFolded(), it.key());

    Plan plan;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const QString entry = beforeSpelling.value(it.key().toCaseFolded());
        if (!entry.isNull()) {
            plan.kept.insert(entry);
            if (before.values.value(entry) != it.value())
                plan.changed.insert(entry, it.value());
            continue;
        }
        // An empty key is only ever read, never made.
        if (isEmptyKeyEntry(it.key()))
            continue;
        const int slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString path = slash < 0 ? QString() : it.key().left(slash);
        const QString spelled = sectionSpelling.value(path.toCaseFolded(), path);
        plan.added[spelled].insert(it.key().mid(slash + 1), it.value());
    }
    return plan;
}

// The edits that carry a plan out on the text, every other byte left as it was.
class Editor
{
public:
    Editor(const Export &file, const Store &before, const QString &hive)
        : file(file)
        , text(file.decoded.text)
        , before(before)
        , hive(hive)
    {
        const QVector<Line> &lines = file.lines;
        eol = lines.size() > 1 && !lines.first().lineBreak.isEmpty() ? lines.first().lineBreak
                                                                     : QStringLiteral("\r\n");
    }

    // Values that went: every line that set one, so that no earlier one shows through; an empty
    // key that nothing holds any more is removed by a removal block at the end.
    void removeGone(const Plan &plan, const QSettings::SettingsMap &values)
    {
        for (auto it = before.values.cbegin(); it != before.values.cend(); ++it) {
            if (plan.kept.contains(it.key()))
                continue;
            if (isEmptyKeyEntry(it.key())) {
                const QString path = it.key().left(it.key().size() - 1);
                bool stillHeld = false;
                for (auto a = values.cbegin(); a != values.cend() && !stillHeld; ++a)
                    stillHeld = a.key().toCaseFolded().startsWith(it.key().toCaseFolded());
                if (!stillHeld)
                    appendBlock(
                        QLatin1String("[-") + exportPath(hive, path) + QLatin1Char(']') + eol);
                continue;
            }
            for (const Record &record : file.records) {
                if ((record.kind == Record::value || record.kind == Record::valueRemoval)
                    && record.entry == it.key()) {
                    const Line &line = file.lines.at(record.line);
                    edits.append({ line.start, line.end, QString() });
                }
            }
        }
    }

    // A changed value keeps its line's indent and name; only its data is written anew.
    void rewriteChanged(const Plan &plan)
    {
        for (auto it = plan.changed.cbegin(); it != plan.changed.cend(); ++it) {
            const Record &record = file.records.at(before.setBy.value(it.key()));
            const Line &line = file.lines.at(record.line);
            int indent = line.start;
            while (indent < line.end && text.at(indent) != QLatin1Char('\n')
                && text.at(indent).isSpace())
                ++indent;
            edits.append({ line.start, line.end,
                text.mid(line.start, indent - line.start) + line.text.left(record.dataStart)
                    + formatData(it.value()) + line.lineBreak });
        }
    }

    // New values go after the last line of their key, or in a new key at the end.
    void addNew(const Plan &plan)
    {
        for (auto it = plan.added.cbegin(); it != plan.added.cend(); ++it) {
            QStringList newLines;
            for (auto value = it.value().cbegin(); value != it.value().cend(); ++value)
                newLines.append(valueLine(value.key(), value.value()));
            const auto section = before.section.constFind(it.key());
            if (section == before.section.constEnd()) {
                appendBlock(QLatin1Char('[') + exportPath(hive, it.key()) + QLatin1Char(']') + eol
                    + newLines.join(eol) + eol);
                continue;
            }
            const Record &lastRecord = file.records.at(before.lastInSection(section.value()));
            const Line &last = file.lines.at(lastRecord.line);
            const QString inserted
                = last.lineBreak.isEmpty() ? eol + newLines.join(eol) : newLines.join(eol) + eol;
            edits.append({ last.end, last.end, inserted });
        }
    }

    QByteArray result()
    {
        // From the end, so that each edit finds the text before it as it was; a line replaced
        // where new lines go in before it is replaced first.
        std::sort(edits.begin(), edits.end(), [](const Edit &a, const Edit &b) {
            return a.start != b.start ? a.start > b.start : a.end > b.end;
        });
        QString changed = text + appended;
        for (const Edit &edit : qAsConst(edits))
            changed.replace(edit.start, edit.end - edit.start, edit.text);
        return encode(changed, file.decoded.encoding, file.decoded.tail);
    }

private:
    void appendBlock(const QString &block)
    {
        if (appended.isEmpty()) {
            if (!text.isEmpty() && !text.endsWith(QLatin1Char('\n')))
                appended += eol;
            // A value left open at the end would take in what follows: a line that no value
            // can end in ends it, and it still says nothing.
            if (file.openAtEnd)
                appended += QLatin1Char(';') + eol;
        }
        appended += eol + block;
    }

    const Export &file;
    const QString &text;
    const Store &before;
    const QString hive;
    QString eol;
    QVector<Edit> edits;
    QString appended;
};

} // namespace

namespace regfile {

bool parse(const QByteArray &bytes, QSettings::SettingsMap &values, QString *problem)
{
    values.clear();
    Export file;
    if (!file.read(bytes, problem))
        return false;
    values = Store(file.records).values;
    return true;
}

QByteArray serialize(const QString &hive, const QSettings::SettingsMap &values)
{
    // Group the values by key, keys in ascending order as a registry export lists them.
    QMap<QString, QVector<QPair<QString, QVariant>>> keys;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString key = slash < 0 ? QString() : it.key().left(slash);
        auto &entries = keys[key];
        if (!isEmptyKeyEntry(it.key()))
            entries.append({ it.key().mid(slash + 1), it.value() });
    }
    QString text = headerV5 + QLatin1String("\r\n\r\n");
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        text += QLatin1Char('[') + exportPath(hive, it.key()) + QLatin1String("]\r\n");
        for (const auto &entry : it.value())
            text += valueLine(entry.first, entry.second) + QLatin1String("\r\n");
        text += QLatin1String("\r\n");
    }
    return encode(text, Encoding::utf16);
}

bool update(const QByteArray &existing, const QString &hive, const QSettings::SettingsMap &values,
    QByteArray &updated)
{
    updated.clear();
    Export file;
    if (!file.read(existing, nullptr)
        || encode(file.decoded.text, file.decoded.encoding, file.decoded.tail) != existing)
        return false;
    const Store before(file.records);
    const Plan plan = planUpdate(before, values);
    Editor editor(file, before, hive);
    editor.removeGone(plan, values);
    editor.rewriteChanged(plan);
    editor.addNew(plan);
    updated = editor.result();
    return true;
}

} // namespace regfile
