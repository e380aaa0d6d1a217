#include "app/startupwork.h"

#include "platform/display.h"

#include <QImageReader>

#include <utility>

namespace {

// Read with Qt's own PNG reader, named: Qt then loads none of its image plugins to ask them.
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
    return std::async(std::launch::async, platform::loadFontConfiguration);
}

// Each picture comes in the format the screen's own pictures have, so that the window's copy of
// it is made without a conversion.
Pictures::Pictures(bool forScreen)
{
    if (!forScreen)
        return;
    iconReading = std::async(std::launch::async, [] {
        return readPng(
            QStringLiteral(":/images/VexaBenchmark.png"), QImage::Format_ARGB32_Premultiplied);
    });
    std::promise<QImage> cover;
    coverReading = cover.get_future();
    imageFormats = std::thread([cover = std::move(cover)]() mutable {
        cover.set_value(readPng(QStringLiteral(":/images/Cover.png"), QImage::Format_RGB32));
        // The close button's pictures come through its style sheet, for which Qt first loads
        // each of its image plugins to ask whether it reads PNG: done here, that spares the
        // window the wait.
        QImageReader(QStringLiteral(":/images/Default.png")).canRead();
    });
}

Pictures::~Pictures()
{
    if (imageFormats.joinable())
        imageFormats.join();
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
