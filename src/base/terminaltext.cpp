/*
 * Walks the text one UTF-16 unit at a time and replaces the units that would steer a terminal with
 * visible escapes. Surrogate pairs pass unchanged, as the tested ranges hold none of their values.
 */
#include "base/terminaltext.h"

namespace terminaltext {

namespace {

bool isBidiControl(char16_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069);
}

bool isControl(char16_t c)
{
    return (c < 0x20 && c != u'\n' && c != u'\t') || (c >= 0x7F && c <= 0x9F);
}

QString hex(uint value, int digits)
{
    return QStringLiteral("%1").arg(value, digits, 16, QLatin1Char('0'));
}

} // namespace

QString shown(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (isControl(unit))
            out += QLatin1String("\\x") + hex(unit, 2);
        else if (isBidiControl(unit))
            out += QLatin1String("\\u") + hex(unit, 4);
        else
            out += c;
    }
    return out;
}

QByteArray shown(const QByteArray &utf8)
{
    // Decoded first, because a byte from 0x80 to 0x9F may be part of a longer character and only a
    // decoded unit can be told to be a C1 control.
    return shown(QString::fromUtf8(utf8)).toUtf8();
}

QByteArray jsonEscaped(const QByteArray &json)
{
    const QString text = QString::fromUtf8(json);
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (isControl(unit) || isBidiControl(unit))
            out += QLatin1String("\\u") + hex(unit, 4);
        else
            out += c;
    }
    return out.toUtf8();
}

} // namespace terminaltext
