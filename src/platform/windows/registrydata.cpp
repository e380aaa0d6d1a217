#include "platform/windows/registrydata.h"

#include <QStringList>
#include <QtEndian>

#include <windows.h>

namespace {

QString utf16Text(const QByteArray &bytes, int from, int &end)
{
    const int units = bytes.size() / 2;
    const auto *text = reinterpret_cast<const char16_t *>(bytes.constData());
    end = from;
    while (end < units && text[end] != 0)
        ++end;
    return QString::fromUtf16(text + from, end - from);
}

QStringList utf16Texts(const QByteArray &bytes)
{
    QStringList texts;
    const int units = bytes.size() / 2;
    for (int from = 0; from < units;) {
        int end = from;
        const QString text = utf16Text(bytes, from, end);
        // The list ends at its first empty text, the second NUL of its end.
        if (text.isEmpty())
            break;
        texts.append(text);
        from = end + 1;
    }
    return texts;
}

} // namespace

namespace registrydata {

QVariant value(unsigned long type, const QByteArray &bytes)
{
    const auto *data = reinterpret_cast<const uchar *>(bytes.constData());
    int end = 0;
    switch (type) {
    case REG_DWORD:
        if (bytes.size() == 4)
            return QVariant(uint(qFromLittleEndian<quint32>(data)));
        break;
    case REG_DWORD_BIG_ENDIAN:
        if (bytes.size() == 4)
            return QVariant(uint(qFromBigEndian<quint32>(data)));
        break;
    case REG_QWORD:
        if (bytes.size() == 8)
            return QVariant(qulonglong(qFromLittleEndian<quint64>(data)));
        break;
    case REG_SZ:
    case REG_EXPAND_SZ:
        return utf16Text(bytes, 0, end);
    case REG_MULTI_SZ:
        return utf16Texts(bytes);
    default:
        break;
    }
    return bytes;
}

} // namespace registrydata
