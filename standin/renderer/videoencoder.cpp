/*
 * Encodes a run of equally sized RGB images as one MP4 video. The calls must come as open, then
 * write for each frame, then finish; write and finish refuse to work until open has written the
 * file's header. Each image is converted to YUV in one reused frame and sent to the codec, and
 * drain moves the packets that are ready into the muxer. The library objects live in State, so
 * dropping it releases them wherever a step failed.
 */
#include "videoencoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <QFile>

#include <algorithm>

struct VideoEncoder::State
{
    AVFormatContext *format = nullptr;
    AVCodecContext *codec = nullptr;
    AVStream *stream = nullptr;
    AVFrame *frame = nullptr;
    AVPacket *packet = nullptr;
    SwsContext *scaler = nullptr;
    bool headerWritten = false;
    bool finished = false;
    std::int64_t nextPts = 0;
    QString path;

    // Also runs for a half-opened encoder, since the free functions called here accept null. After
    // a successful finish pb is null already, so the file is not closed twice.
    ~State()
    {
        sws_freeContext(scaler);
        av_packet_free(&packet);
        av_frame_free(&frame);
        avcodec_free_context(&codec);
        if (format) {
            if (format->pb)
                avio_closep(&format->pb);
            avformat_free_context(format);
        }
    }
};

VideoEncoder::VideoEncoder() = default;

VideoEncoder::~VideoEncoder()
{
    // A video that was never finished is no video: leave nothing half-written behind.
    const bool incomplete = state && !state->finished;
    // The path is copied because reset destroys it, and the file has to be closed before Windows
    // will delete it. It is empty until the file was opened, so an earlier failure deletes
    // nothing.
    const QString path = state ? state->path : QString();
    state.reset();
    if (incomplete && !path.isEmpty())
        QFile::remove(path);
}

bool VideoEncoder::fail(const QString &what, int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = { 0 };
    if (code < 0)
        av_strerror(code, text, sizeof(text));
    error = code < 0 ? QStringLiteral("%1: %2").arg(what, QString::fromUtf8(text)) : what;
    return false;
}

bool VideoEncoder::open(
    const QString &path, int width, int height, double frameRate, int threads, Effort effort)
{
    state = std::make_unique<State>();
    State &s = *state;
    const QByteArray file = QFile::encodeName(path);
    int rc = avformat_alloc_output_context2(&s.format, nullptr, "mp4", file.constData());
    if (rc < 0 || !s.format)
        return fail(QStringLiteral("no MP4 muxer"), rc);
    s.format->flags |= AVFMT_FLAG_BITEXACT;

    const AVCodec *encoder = avcodec_find_encoder_by_name("libx264");
    if (!encoder)
        encoder = avcodec_find_encoder(AV_CODEC_ID_MPEG4);
    if (!encoder)
        return fail(QStringLiteral("neither an H.264 nor an MPEG-4 encoder is available"), 0);

    s.stream = avformat_new_stream(s.format, nullptr);
    s.codec = avcodec_alloc_context3(encoder);
    s.frame = av_frame_alloc();
    s.packet = av_packet_alloc();
    if (!s.stream || !s.codec || !s.frame || !s.packet)
        return fail(QStringLiteral("out of memory"), 0);

    // 29.97 becomes 2997/100, and the time base is its inverse, so one tick is one frame.
    const AVRational rate = av_d2q(frameRate, 100000);
    s.codec->width = width;
    s.codec->height = height;
    s.codec->pix_fmt = AV_PIX_FMT_YUV420P;
    s.codec->time_base = av_inv_q(rate);
    s.codec->framerate = rate;
    // A key frame at least every two seconds, which is 60 frames at 30 per second; a rate of 0.4
    // would truncate to 0 and is raised to 1.
    s.codec->gop_size = std::max(1, int(frameRate * 2));
    s.codec->thread_count = std::max(1, threads);
    s.codec->flags |= AV_CODEC_FLAG_BITEXACT;
    // MP4 keeps the codec's headers once in the container instead of with the key frames; the flag
    // has to be set before avcodec_open2.
    if (s.format->oformat->flags & AVFMT_GLOBALHEADER)
        s.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (encoder->id == AV_CODEC_ID_H264) {
        av_opt_set(
            s.codec->priv_data, "preset", effort == Effort::Draft ? "ultrafast" : "veryfast", 0);
        av_opt_set(s.codec->priv_data, "crf", "20", 0);
    } else {
        // The rate follows the picture size alone: 1920 × 1080 gives 8294400 bits per second
        // whatever the frame rate.
        s.codec->bit_rate = std::int64_t(width) * height * 4;
        s.codec->qmin = 2;
        s.codec->qmax = 12;
    }
    rc = avcodec_open2(s.codec, encoder, nullptr);
    if (rc < 0)
        return fail(QStringLiteral("cannot open the %1 encoder").arg(encoder->name), rc);
    rc = avcodec_parameters_from_context(s.stream->codecpar, s.codec);
    if (rc < 0)
        return fail(QStringLiteral("cannot describe the video stream"), rc);
    s.stream->time_base = s.codec->time_base;
    s.stream->avg_frame_rate = rate;

    s.frame->format = AV_PIX_FMT_YUV420P;
    s.frame->width = width;
    s.frame->height = height;
    rc = av_frame_get_buffer(s.frame, 0);
    if (rc < 0)
        return fail(QStringLiteral("cannot allocate a frame"), rc);
    s.scaler = sws_getContext(width, height, AV_PIX_FMT_RGB24, width, height, AV_PIX_FMT_YUV420P,
        SWS_BICUBIC | SWS_ACCURATE_RND | SWS_BITEXACT, nullptr, nullptr, nullptr);
    if (!s.scaler)
        return fail(QStringLiteral("cannot convert RGB to YUV"), 0);

    // Opened after the codec and scaler are ready, so that a failure in setting them up leaves an
    // existing file of this name untouched.
    rc = avio_open(&s.format->pb, file.constData(), AVIO_FLAG_WRITE);
    if (rc < 0)
        return fail(QStringLiteral("cannot write %1").arg(path), rc);
    s.path = path;
    rc = avformat_write_header(s.format, nullptr);
    if (rc < 0)
        return fail(QStringLiteral("cannot write the MP4 header"), rc);
    s.headerWritten = true;
    return true;
}

bool VideoEncoder::drain(bool flushing)
{
    State &s = *state;
    for (;;) {
        int rc = avcodec_receive_packet(s.codec, s.packet);
        if (rc == AVERROR(EAGAIN) && !flushing)
            return true;
        if (rc == AVERROR_EOF)
            return true;
        if (rc < 0)
            return fail(QStringLiteral("encoding failed"), rc);
        // Writing the header may have changed the stream's time base: with 1/30 for the codec and
        // 1/15360 for the stream, tick 2 becomes 1024.
        av_packet_rescale_ts(s.packet, s.codec->time_base, s.stream->time_base);
        s.packet->stream_index = s.stream->index;
        rc = av_interleaved_write_frame(s.format, s.packet);
        if (rc < 0)
            return fail(QStringLiteral("cannot write %1").arg(s.path), rc);
    }
}

bool VideoEncoder::write(const QImage &frame)
{
    if (!state || !state->headerWritten)
        return fail(QStringLiteral("the video is not open"), 0);
    State &s = *state;
    if (frame.format() != QImage::Format_RGB888 || frame.width() != s.codec->width
        || frame.height() != s.codec->height)
        return fail(QStringLiteral("a frame of the wrong size or format"), 0);
    // The codec may still refer to the buffers of the previous frame, which must not be
    // overwritten.
    int rc = av_frame_make_writable(s.frame);
    if (rc < 0)
        return fail(QStringLiteral("cannot reuse the frame"), rc);
    const uint8_t *source[1] = { frame.constBits() };
    // QImage pads its rows to 4 bytes: 1918 pixels take 5754 bytes, but the stride is 5756.
    const int stride[1] = { int(frame.bytesPerLine()) };
    sws_scale(s.scaler, source, stride, 0, frame.height(), s.frame->data, s.frame->linesize);
    s.frame->pts = s.nextPts++;
    rc = avcodec_send_frame(s.codec, s.frame);
    if (rc < 0)
        return fail(QStringLiteral("encoding failed"), rc);
    return drain(false);
}

bool VideoEncoder::finish()
{
    if (!state || !state->headerWritten)
        return fail(QStringLiteral("the video is not open"), 0);
    State &s = *state;
    // A null frame tells the codec that no more will come, so drain can run to the end of the
    // stream.
    int rc = avcodec_send_frame(s.codec, nullptr);
    if (rc < 0)
        return fail(QStringLiteral("encoding failed"), rc);
    if (!drain(true))
        return false;
    rc = av_write_trailer(s.format);
    if (rc < 0)
        return fail(QStringLiteral("cannot complete %1").arg(s.path), rc);
    // Closed here and not left to State, so that an error in writing the last buffered bytes is
    // still reported.
    rc = avio_closep(&s.format->pb);
    if (rc < 0)
        return fail(QStringLiteral("cannot complete %1").arg(s.path), rc);
    s.finished = true;
    return true;
}
