/*
 * Turns the text of a render queue into checked items. parseRenderQueue tests the shape of the
 * document, hands one array entry after another to readItem, which uses wholeNumber for the
 * integer members, and refuses repeated names. The first problem ends the reading, and a problem
 * with an entry is reported with its index, counted from 0. The caller's list changes only when
 * the whole queue has passed.
 */
#include "renderqueue.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QRegularExpression>

#include <cmath>

namespace {

constexpr int maxItems = 64;
constexpr int maxEdge = 8192;
constexpr int maxFrames = 100000;

// Takes a number without a fraction from lo to hi, both included: 1920 passes, 1920.5 and the text
// "1920" do not. The range is tested before the cast because converting a double that an int
// cannot hold is undefined. On failure out keeps its value.
bool wholeNumber(const QJsonValue &v, int lo, int hi, int &out)
{
    const double d = v.toDouble(std::nan(""));
    if (!v.isDouble() || !std::isfinite(d) || d != std::floor(d) || d < lo || d > hi)
        return false;
    out = int(d);
    return true;
}

// Fills item step by step, so after a failure it is half filled and the caller must drop it. The
// name comes first because the later messages quote it.
bool readItem(const QJsonObject &o, RenderItem &item, QString &error)
{
    const QString name = o.value(QStringLiteral("name")).toString();
    // A plain name only: no folder part, no hidden or relative names, nothing a shell or
    // another system would read differently.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_. -]{0,127}$"));
    if (!plain.match(name).hasMatch()) {
        error = QStringLiteral("\"name\" must be a plain file name");
        return false;
    }
    item.name = name;
    if (name.endsWith(QLatin1String(".png"), Qt::CaseInsensitive)) {
        item.kind = RenderItem::Kind::Image;
    } else if (name.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive)) {
        item.kind = RenderItem::Kind::Video;
    } else {
        error = QStringLiteral("\"%1\" is neither a .png image nor an .mp4 video").arg(name);
        return false;
    }
    if (!wholeNumber(o.value(QStringLiteral("width")), 16, maxEdge, item.width)
        || !wholeNumber(o.value(QStringLiteral("height")), 16, maxEdge, item.height)) {
        error = QStringLiteral("%1: \"width\" and \"height\" must be whole numbers from 16 to %2")
                    .arg(name)
                    .arg(maxEdge);
        return false;
    }
    item.samples = 1;
    if (o.contains(QStringLiteral("samples"))
        && !wholeNumber(o.value(QStringLiteral("samples")), 1, 4, item.samples)) {
        error = QStringLiteral("%1: \"samples\" must be a whole number from 1 to 4").arg(name);
        return false;
    }
    item.time = 0.0;
    if (o.contains(QStringLiteral("time"))) {
        // A value that is not a number becomes -1 and fails the range test below; a missing one
        // has already left 0.
        item.time = o.value(QStringLiteral("time")).toDouble(-1);
        if (!(item.time >= 0.0 && item.time <= 1.0e6)) {
            error = QStringLiteral("%1: \"time\" must be a number of seconds").arg(name);
            return false;
        }
    }
    if (item.kind == RenderItem::Kind::Video) {
        // Videos are encoded as YUV 4:2:0, where one colour sample covers two pixels by two, so
        // 1921 by 1080 is refused.
        if (item.width % 2 || item.height % 2) {
            error = QStringLiteral("%1: a video needs an even width and height").arg(name);
            return false;
        }
        if (!wholeNumber(o.value(QStringLiteral("frames")), 1, maxFrames, item.frames)) {
            error = QStringLiteral("%1: \"frames\" must be a whole number from 1 to %2")
                        .arg(name)
                        .arg(maxFrames);
            return false;
        }
        // Missing or not a number becomes 0, which the range refuses: unlike samples and time, a
        // video's frames and rate have no default.
        item.frameRate = o.value(QStringLiteral("frameRate")).toDouble(0);
        if (!(item.frameRate >= 1.0 && item.frameRate <= 240.0)) {
            error = QStringLiteral("%1: \"frameRate\" must be from 1 to 240").arg(name);
            return false;
        }
    }
    return true;
}

} // namespace

bool parseRenderQueue(const QByteArray &text, std::vector<RenderItem> &items, QString &error)
{
    error.clear();
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        error = QStringLiteral("not a JSON object");
        return false;
    }
    const QJsonValue queue = doc.object().value(QStringLiteral("unRendered"));
    if (!queue.isArray()) {
        error = QStringLiteral("\"unRendered\" must be an array");
        return false;
    }
    const QJsonArray array = queue.toArray();
    if (array.isEmpty()) {
        error = QStringLiteral("the render queue is empty");
        return false;
    }
    if (array.size() > maxItems) {
        error = QStringLiteral("the render queue holds more than %1 items").arg(maxItems);
        return false;
    }
    std::vector<RenderItem> result;
    for (int i = 0; i < array.size(); ++i) {
        RenderItem item;
        QString why;
        if (!array.at(i).isObject() || !readItem(array.at(i).toObject(), item, why)) {
            // readItem gives a reason whenever it fails, so an empty one means the entry was no
            // object.
            error = QStringLiteral("queue item %1: %2")
                        .arg(i)
                        .arg(why.isEmpty() ? QStringLiteral("not an object") : why);
            return false;
        }
        // Letter case is ignored because a.png and A.PNG are the same file on some systems, where
        // the second output would overwrite the first.
        for (const RenderItem &earlier : result) {
            if (earlier.name.compare(item.name, Qt::CaseInsensitive) == 0) {
                error
                    = QStringLiteral("queue item %1: \"%2\" is named twice").arg(i).arg(item.name);
                return false;
            }
        }
        result.push_back(item);
    }
    items = std::move(result);
    return true;
}
