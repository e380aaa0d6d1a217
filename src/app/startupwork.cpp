#include "app/startupwork.h"

#include "platform/display.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

namespace {

// On a thread of its own when one can be started, else when it is asked for.
constexpr std::launch soonOrWhenAsked = std::launch::async | std::launch::deferred;

// Read with Qt's own PNG reader, named: Qt then loads none of its image plugins to ask them. The
// picture comes in the format the screen's own pictures have, so that the window's copy of it is
// made without a conversion.
QImage readPng(const QString &path, QImage::Format format)
{
    QImageReader reader(path, "png");
    reader.setAutoDetectImageFormat(false);
    return reader.read().convertToFormat(format);
}

} // namespace

namespace startupwork {

// Between the thread that reads the cover and the main thread that wants it.
struct Pictures::Handover
{
    QMutex lock;
    bool read = false; // under lock, as the two below
    std::function<void(QImage)> use;
    QImage picture;
};

std::future<void> loadFonts()
{
    return std::async(soonOrWhenAsked, platform::loadFontConfiguration);
}

Pictures::Pictures(bool forScreen)
{
    if (!forScreen)
        return;
    iconReading = std::async(soonOrWhenAsked, [] {
        // As the reader gives it, unpremultiplied: the form the window system takes it in.
        return readPng(QStringLiteral(":/images/VexaBenchmark.png"), QImage::Format_ARGB32);
    });
    // Screens of twice the density and more get the cover drawn at twice the pixels.
    const QString coverPath = qApp->devicePixelRatio() >= 2.0
        ? QStringLiteral(":/images/Cover@2x.png")
        : QStringLiteral(":/images/Cover.png");
    coverHandover = std::make_shared<Handover>();
    coverReading = std::async(soonOrWhenAsked, [handover = coverHandover, coverPath] {
        QImage picture = readPng(coverPath, QImage::Format_RGB32);
        const QMutexLocker locked(&handover->lock);
        handover->read = true;
        if (handover->use) {
            // The application object outlives the pictures, whose end waits for this thread.
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [use = std::move(handover->use), picture] { use(picture); }, Qt::QueuedConnection);
            return QImage();
        }
        handover->picture = picture;
        return picture;
    });
}

QImage Pictures::icon()
{
    return iconReading.valid() ? iconReading.get() : QImage();
}

QImage Pictures::cover()
{
    return coverReading.valid() ? coverReading.get() : QImage();
}

void Pictures::whenCoverRead(std::function<void(QImage)> use)
{
    if (!coverReading.valid()) {
        use(QImage());
        return;
    }
    // Where no thread could be started, the reading is done now.
    if (coverReading.wait_for(std::chrono::seconds(0)) == std::future_status::deferred) {
        use(coverReading.get());
        return;
    }
    QMutexLocker locked(&coverHandover->lock);
    if (coverHandover->read) {
        QImage picture = std::move(coverHandover->picture);
        locked.unlock();
        use(std::move(picture));
        return;
    }
    coverHandover->use = std::move(use);
}

} // namespace startupwork
