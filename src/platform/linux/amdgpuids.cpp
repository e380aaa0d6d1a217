/*
 * Reads the table line by line into a hash, matching each trimmed line as a whole against one
 * pattern.
 */
#include "platform/linux/amdgpuids.h"

#include <QList>
#include <QRegularExpression>

namespace platform::amdgpuids {

QHash<quint32, QString> parse(const QByteArray &table, int longest)
{
    QHash<quint32, QString> names;
    static const QRegularExpression row(
        QStringLiteral("\\A([0-9A-Fa-f]{4}),\\s*([0-9A-Fa-f]{2}),\\s*(\\S.*)\\z"));
    for (const QByteArray &line : table.split('\n')) {
        const QRegularExpressionMatch match = row.match(QString::fromUtf8(line).trimmed());
        if (!match.hasMatch())
            continue;
        const quint32 rowKey
            = key(match.captured(1).toUInt(nullptr, 16), match.captured(2).toUInt(nullptr, 16));
        QString name;
        // Unprintable characters become spaces, not nothing, so the words around them stay apart;
        // simplified() then merges the runs.
        for (const QChar c : match.captured(3))
            name.append(c.isPrint() ? c : QLatin1Char(' '));
        name = name.simplified().left(longest);
        // insert() would replace an earlier name, hence the check.
        if (!name.isEmpty() && !names.contains(rowKey))
            names.insert(rowKey, name);
    }
    return names;
}

} // namespace platform::amdgpuids
