/*
 * Turns a scene file and the queue beside it into PNG images and MP4 videos, timing each output.
 * The input files and the output folder are checked before the first pixel is rendered. One const
 * renderer then serves the whole queue, and stills and video frames go through the same scaling
 * step. The first failure stores its reason, stops the queue and leaves no report; outputs
 * completed before it stay in the folder.
 */
#include "renderjob.h"

#include "cityrenderer.h"
#include "parallelfor.h"
#include "videoencoder.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr qint64 maxSceneBytes = 64 * 1024 * 1024;
constexpr qint64 maxQueueBytes = 1024 * 1024;

// The size is tested twice: up front, so that an oversized file is turned down unread, and after
// reading, because a file can grow in between or report a size that does not match its content.
bool readBounded(const QString &path, qint64 limit, QByteArray &bytes, QString &error)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        error = QStringLiteral("%1 does not exist").arg(path);
        return false;
    }
    if (!info.isFile()) {
        error = QStringLiteral("%1 is not a file").arg(path);
        return false;
    }
    if (info.size() > limit) {
        error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limit);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1: %2").arg(path, file.errorString());
        return false;
    }
    // One byte past the limit is enough to tell: a queue of 1048576 bytes passes, one that yields
    // 1048577 is refused.
    bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(limit);
        return false;
    }
    return true;
}

double millisecondsOf(const QElapsedTimer &timer)
{
    return double(timer.nsecsElapsed()) / 1.0e6;
}

} // namespace

RenderJob::RenderJob(const QString &sceneFile, const QString &outputDir, const QString &installDir)
    : sceneFile(sceneFile)
    , outputDir(outputDir)
    , installDir(installDir)
{ }

bool RenderJob::fail(const QString &why)
{
    error = why;
    return false;
}

bool RenderJob::load()
{
    QByteArray bytes;
    QString why;
    if (!readBounded(sceneFile, maxSceneBytes, bytes, why))
        return fail(QStringLiteral("scene: %1").arg(why));
    if (!parseScene(bytes, scene, why))
        return fail(QStringLiteral("scene %1: %2").arg(sceneFile, why));

    // The queue is found by its fixed name in the scene file's own folder.
    const QString queueFile
        = QFileInfo(sceneFile).absoluteDir().filePath(QStringLiteral("renderQueueInfo.json"));
    if (!readBounded(queueFile, maxQueueBytes, bytes, why))
        return fail(QStringLiteral("render queue: %1").arg(why));
    if (!parseRenderQueue(bytes, queue, why))
        return fail(QStringLiteral("render queue %1: %2").arg(queueFile, why));

    const QFileInfo out(outputDir);
    if (!out.isDir())
        return fail(QStringLiteral("output folder %1 is not a folder").arg(outputDir));
    // Whether a folder takes files shows only by writing one.
    QTemporaryFile probe(QDir(outputDir).filePath(QStringLiteral(".vexa_write_test_XXXXXX")));
    if (!probe.open())
        return fail(QStringLiteral("output folder %1 cannot be written: %2")
                        .arg(outputDir, probe.errorString()));
    // The probe file is deleted when the object goes out of scope.
    probe.close();

    settings = readRenderSettings(QDir(installDir).filePath(QStringLiteral("usr/usr.ini")));
    threads = settings.threads > 0 ? settings.threads : usableProcessors();
    return true;
}

QImage RenderJob::picture(const CityRenderer &renderer, const RenderItem &item, double time) const
{
    // Half scale turns 1920 × 1080 into 960 × 540. The floor of 16 keeps a tiny scale from giving
    // an empty picture; an item 8 pixels wide is rendered at 16 and then brought to its size
    // below.
    const int width = std::max(16, int(std::lround(item.width * settings.resolutionScale)));
    const int height = std::max(16, int(std::lround(item.height * settings.resolutionScale)));
    QImage image = renderer.render(time, width, height, item.samples, threads);
    if (image.isNull() || (width == item.width && height == item.height))
        return image;
    // A picture rendered at a fraction of its size is a draft: it is scaled up by the quickest
    // means, since smoothing a 2K picture would cost more than rendering it.
    return image.scaled(item.width, item.height, Qt::IgnoreAspectRatio, Qt::FastTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

bool RenderJob::renderImage(
    const CityRenderer &renderer, const RenderItem &item, RenderReport &report)
{
    QElapsedTimer timer;
    timer.start();
    const QImage image = picture(renderer, item, item.time);
    if (image.isNull())
        return fail(QStringLiteral("%1: out of memory").arg(item.name));
    // QSaveFile writes to a temporary file and puts it in place on commit, so a failed save leaves
    // no partial PNG under the item's name.
    QSaveFile file(QDir(outputDir).filePath(item.name));
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(file.fileName(), file.errorString()));
    // The timer is read after the commit, so the time covers rendering, PNG compression and
    // writing.
    report.items.push_back({ item.name, millisecondsOf(timer) });
    return true;
}

// An early return destroys the encoder before finish has succeeded, and its destructor then
// deletes the partial file.
bool RenderJob::renderVideo(
    const CityRenderer &renderer, const RenderItem &item, RenderReport &report)
{
    QElapsedTimer timer;
    timer.start();
    VideoEncoder encoder;
    const QString path = QDir(outputDir).filePath(item.name);
    const auto effort = settings.resolutionScale < 1.0 ? VideoEncoder::Effort::Draft
                                                       : VideoEncoder::Effort::Normal;
    // The encoder gets the item's full size even for a draft, because picture scales each frame up
    // to it.
    if (!encoder.open(path, item.width, item.height, item.frameRate, threads, effort))
        return fail(QStringLiteral("%1: %2").arg(item.name, encoder.errorString()));
    for (int i = 0; i < item.frames; ++i) {
        // At 30 frames per second, frame 15 of a video starting at 2 s shows the flight at 2.5 s.
        const QImage frame = picture(renderer, item, item.time + i / item.frameRate);
        if (frame.isNull())
            return fail(QStringLiteral("%1: out of memory").arg(item.name));
        if (!encoder.write(frame))
            return fail(QStringLiteral("%1: %2").arg(item.name, encoder.errorString()));
    }
    if (!encoder.finish())
        return fail(QStringLiteral("%1: %2").arg(item.name, encoder.errorString()));
    // Read after finish, since the codec may hold frames back until it is flushed.
    const double ms = millisecondsOf(timer);
    report.items.push_back({ item.name, ms });
    // Both totals run over all videos in the queue: 100 frames in 4000 ms and 200 in 6000 ms add
    // up to 300 in 10000 ms, or 30 per second.
    report.videoFrames += item.frames;
    report.videoMilliseconds += ms;
    return true;
}

bool RenderJob::run()
{
    // A report left by an earlier render would pass for this one's if this one failed.
    const QString reportPath = QDir(installDir).filePath(QStringLiteral("render_queue_report.txt"));
    if (QFileInfo::exists(reportPath) && !QFile::remove(reportPath))
        return fail(QStringLiteral("cannot remove the earlier report %1").arg(reportPath));
    if (!load())
        return false;

    std::fprintf(stderr, "vexa_immerse: %s, %zu buildings, %zu lights, %s lighting, %d threads\n",
        qPrintable(scene.name), scene.buildings.size(), scene.lights.size(),
        settings.lighting == RenderSettings::Lighting::VexaGI ? "VexaGI" : "lumen", threads);
    const CityRenderer renderer(scene, settings.lighting);
    RenderReport report;
    report.cid = scene.caseId;
    for (const RenderItem &item : queue) {
        const bool ok = item.kind == RenderItem::Kind::Image ? renderImage(renderer, item, report)
                                                             : renderVideo(renderer, item, report);
        if (!ok)
            return false;
        // The last entry is this item's, as both render methods append exactly one before they
        // return true.
        std::fprintf(stderr, "vexa_immerse: %s rendered in %.1f ms\n", qPrintable(item.name),
            report.items.back().milliseconds);
    }

    QSaveFile file(reportPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(report.toJson()) < 0 || !file.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(reportPath, file.errorString()));
    return true;
}
