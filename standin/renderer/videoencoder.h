#pragma once

#include <QImage>
#include <QString>

#include <memory>

// Writes frames into an MP4 file through FFmpeg's libraries: H.264 where the codec library has
// it, MPEG-4 part 2 otherwise.
class VideoEncoder
{
public:
    VideoEncoder();
    ~VideoEncoder();
    VideoEncoder(const VideoEncoder &) = delete;
    VideoEncoder &operator=(const VideoEncoder &) = delete;

    // A draft trades the file's size for the encoder's speed, as a preview would.
    enum class Effort { Normal, Draft };
    bool open(const QString &path, int width, int height, double frameRate, int threads,
        Effort effort = Effort::Normal);
    // Frames are RGB888 images of the size given to open.
    bool write(const QImage &frame);
    // Drains the encoder and completes the file.
    bool finish();
    QString errorString() const { return error; }

private:
    struct State;
    bool fail(const QString &what, int code);
    bool drain(bool flushing);

    std::unique_ptr<State> state;
    QString error;
};
