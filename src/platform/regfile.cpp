#include "platform/regfile.h"

#include <QMap>
#include <QStringList>
#include <QTextCodec>
#include <QVector>

namespace {

const QString headerV5 = QStringLiteral("Windows Registry Editor Version 5.00");
const QString headerV4 = QStringLiteral("REGEDIT4");

// Decodes the file's bytes; false when they are not text in one of the encodings Windows uses.
bool decode(const QByteArray &bytes, QString &text)
{
    if (bytes.startsWith("\xFF\xFE")) {
        if ((bytes.size() - 2) % 2 != 0)
            return false;
        text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                  (bytes.size() - 2) / 2);
        return true;
    }
    const QByteArray body = bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes;
    QTextCodec::ConverterState state;
    text = QTextCodec::codecForName("UTF-8")->toUnicode(body.constData(), body.size(), &state);
    return state.invalidChars == 0;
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
    QString text = QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()),
                                      bytes.size() / 2);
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
        value = static_cast<uint>(static_cast<uchar>(bytes.at(0)) | static_cast<uchar>(bytes.at(1)) << 8
                                  | static_cast<uchar>(bytes.at(2)) << 16
                                  | static_cast<uint>(static_cast<uchar>(bytes.at(3))) << 24);
    } else if (type == QLatin1String("hex(2)")) {
        QString text = utf16Text(bytes);
        const int nul = text.indexOf(QChar(0));
        value = nul < 0 ? text : text.left(nul);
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

} // namespace

namespace regfile {

bool parse(const QByteArray &bytes, QSettings::SettingsMap &values)
{
    values.clear();
    QString text;
    if (!decode(bytes, text))
        return false;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList rawLines = text.split(QLatin1Char('\n'));

    // Long hex values continue on the next line after a trailing backslash.
    QStringList lines;
    QString pending;
    for (const QString &raw : rawLines) {
        QString line = raw.trimmed();
        if (!pending.isEmpty()) {
            line = pending + line;
            pending.clear();
        }
        if (line.endsWith(QLatin1Char('\\')) && line.contains(QLatin1String("=hex"))) {
            pending = line.left(line.size() - 1);
            continue;
        }
        lines.append(line);
    }
    if (!pending.isEmpty())
        return false;

    int first = 0;
    while (first < lines.size() && lines.at(first).isEmpty())
        ++first;
    if (first >= lines.size()
        || (lines.at(first) != headerV5 && lines.at(first) != headerV4))
        return false;

    QSettings::SettingsMap parsed;
    QString keyPath;
    bool inKey = false;
    for (int i = first + 1; i < lines.size(); ++i) {
        const QString &line = lines.at(i);
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']')))
                return false;
            QString path = line.mid(1, line.size() - 2);
            const bool remove = path.startsWith(QLatin1Char('-'));
            if (remove)
                path.remove(0, 1);
            // The hive is the file; keys below it are held with "/" like every QSettings group.
            const int slash = path.indexOf(QLatin1Char('\\'));
            keyPath = slash < 0 ? QString() : path.mid(slash + 1);
            keyPath.replace(QLatin1Char('\\'), QLatin1Char('/'));
            while (keyPath.endsWith(QLatin1Char('/')))
                keyPath.chop(1);
            if (remove) {
                const QString prefix = keyPath + QLatin1Char('/');
                for (auto it = parsed.begin(); it != parsed.end();) {
                    it = it.key().startsWith(prefix, Qt::CaseInsensitive) ? parsed.erase(it) : ++it;
                }
                inKey = false;
            } else {
                inKey = true;
            }
            continue;
        }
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
        }
        // A "/" in a value name would read as one more key level, and the value would move to
        // another key when the file is written back; QSettings on Windows shows it as "\".
        name.replace(QLatin1Char('/'), QLatin1Char('\\'));
        if (pos >= line.size() || line.at(pos) != QLatin1Char('='))
            return false;
        const QString data = line.mid(pos + 1).trimmed();
        const QString key = keyPath.isEmpty() ? name : keyPath + QLatin1Char('/') + name;
        if (data == QLatin1String("-")) {
            parsed.remove(key);
            continue;
        }
        QVariant value;
        if (!parseData(data, value))
            return false;
        parsed.insert(key, value);
    }
    values = parsed;
    return true;
}

QByteArray serialize(const QString &hive, const QSettings::SettingsMap &values)
{
    // Group the values by key, keys in ascending order as a registry export lists them.
    QMap<QString, QVector<QPair<QString, QVariant>>> keys;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        const int slash = it.key().lastIndexOf(QLatin1Char('/'));
        const QString key = slash < 0 ? QString() : it.key().left(slash);
        keys[key].append({it.key().mid(slash + 1), it.value()});
    }
    QString text = headerV5 + QLatin1String("\r\n\r\n");
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        QString path = hive;
        if (!it.key().isEmpty())
            path += QLatin1Char('\\') + QString(it.key()).replace(QLatin1Char('/'), QLatin1Char('\\'));
        text += QLatin1Char('[') + path + QLatin1String("]\r\n");
        for (const auto &entry : it.value())
            text += quote(entry.first) + QLatin1Char('=') + formatData(entry.second) + QLatin1String("\r\n");
        text += QLatin1String("\r\n");
    }
    return QByteArray("\xFF\xFE", 2) + utf16Bytes(text);
}

} // namespace regfile
