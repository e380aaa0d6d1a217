/*
 * Writes a finished report as indented JSON text.
 */
#include "renderreport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

QByteArray RenderReport::toJson() const
{
    QJsonArray list;
    for (const Item &item : items)
        list.append(QJsonObject {
            { QStringLiteral("name"), item.name }, { QStringLiteral("time"), item.milliseconds } });
    // 120 frames in 4000 ms give 30; the test avoids a division by zero when no video time was
    // counted.
    const double fps = videoMilliseconds > 0.0 ? videoFrames / (videoMilliseconds / 1000.0) : 0.0;
    const QJsonObject root { { QStringLiteral("cid"), cid }, { QStringLiteral("fps"), fps },
        { QStringLiteral("items"), list } };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
