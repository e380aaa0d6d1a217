#pragma once

#include <QByteArray>
#include <QString>

#include <vector>

// One output the scene asks for: a still image or a video of the camera flight.
struct RenderItem
{
    enum class Kind { Image, Video };

    Kind kind = Kind::Image;
    QString name; // a plain file name in the output folder
    int width = 0;
    int height = 0;
    int samples = 1; // samples per pixel along each axis
    double time = 0.0; // image: moment of the camera flight, seconds
    int frames = 0; // video only
    double frameRate = 0; // video only, frames per second
};

// Reads "renderQueueInfo.json": its "unRendered" array, one object per output. False with a
// reason for text that is not such a queue, for an empty queue and for any item this renderer
// cannot make; names may not leave the output folder.
bool parseRenderQueue(const QByteArray &text, std::vector<RenderItem> &items, QString &error);
