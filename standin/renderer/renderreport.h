#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// What the renderer tells about a finished queue: the case, the video's frame rate and the time
// each output took.
struct RenderReport
{
    struct Item
    {
        QString name;
        double milliseconds = 0.0;
    };

    QString cid;
    int videoFrames = 0;
    double videoMilliseconds = 0.0;
    std::vector<Item> items;

    // One JSON object: "cid", "fps" (video frames per second of video render time, 0 without a
    // video) and "items", each with its "name" and "time" in milliseconds.
    QByteArray toJson() const;
};
