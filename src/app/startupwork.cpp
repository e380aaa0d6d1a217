#include "app/startupwork.h"

#include "platform/display.h"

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
    coverReading = std::async(soonOrWhenAsked,
        [] { return readPng(QStringLiteral(":/images/Cover.png"), QImage::Format_RGB32); });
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
