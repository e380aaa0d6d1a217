#include "app/startupwork.h"

#include "base/logfiles.h"
#include "platform/display.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>

namespace {

// On a thread of its own when one can be started, else when it is asked for.
constexpr std::launch soonOrWhenAsked = std::launch::async | std::launch::deferred;

// A task that no thread could take is done by the first who waits for what it gives.
template <typename Result> void doIfDeferred(std::future<Result> &task)
{
    if (task.valid() && task.wait_for(std::chrono::seconds(0)) == std::future_status::deferred)
        task.wait();
}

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

EarlyWork::EarlyWork(QStringList oldLogs)
{
    auto fonts = std::make_shared<std::promise<void>>();
    fontsRead = fonts->get_future();
    all = std::async(soonOrWhenAsked, [fonts, oldLogs = std::move(oldLogs)] {
        platform::loadFontConfiguration();
        fonts->set_value();
        logfiles::removeLogs(oldLogs);
    });
}

EarlyWork::~EarlyWork()
{
    all.wait();
}

void EarlyWork::waitForFonts()
{
    doIfDeferred(all);
    fontsRead.wait();
}

Pictures::Pictures(bool forScreen)
{
    if (!forScreen)
        return;
    // Screens of twice the density and more get the cover drawn at twice the pixels.
    const QString coverPath = qApp->devicePixelRatio() >= 2.0
        ? QStringLiteral(":/images/Cover@2x.png")
        : QStringLiteral(":/images/Cover.png");
    coverHandover = std::make_shared<Handover>();
    auto iconRead = std::make_shared<std::promise<QImage>>();
    iconReading = iconRead->get_future();
    // One thread reads both, the icon first, which the first window waits for: starting a thread
    // costs the main thread about half a millisecond on its own.
    coverReading = std::async(soonOrWhenAsked, [iconRead, handover = coverHandover, coverPath] {
        // As the reader gives it, unpremultiplied: the form the window system takes it in.
        iconRead->set_value(
            readPng(QStringLiteral(":/images/VexaBenchmark.png"), QImage::Format_ARGB32));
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
    if (!iconReading.valid())
        return QImage();
    doIfDeferred(coverReading);
    return iconReading.get();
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
