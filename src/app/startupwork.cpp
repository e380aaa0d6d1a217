#include "app/startupwork.h"

#include "platform/display.h"

#include <QGuiApplication>
#include <QImageReader>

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

std::future<void> loadFonts()
{
    return std::async(soonOrWhenAsked, platform::loadFontConfiguration);
}

Pictures::Pictures(bool forScreen)
{
    if (!forScreen)
        return;
    iconReading = std::async(soonOrWhenAsked, [] {
        return readPng(
            QStringLiteral(":/images/VexaBenchmark.png"), QImage::Format_ARGB32_Premultiplied);
    });
    // Screens of twice the density and more get the cover drawn at twice the pixels.
    const QString coverPath = qApp->devicePixelRatio() >= 2.0
        ? QStringLiteral(":/images/Cover@2x.png")
        : QStringLiteral(":/images/Cover.png");
    coverReading = std::async(soonOrWhenAsked, [coverPath] {
        // The close button's pictures come through its style sheet, for which Qt first loads
        // each of its image plugins to ask whether it reads PNG: done here, that spares the
        // window the wait.
        QImageReader(QStringLiteral(":/images/Default.png")).canRead();
        return readPng(coverPath, QImage::Format_RGB32);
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

} // namespace startupwork
