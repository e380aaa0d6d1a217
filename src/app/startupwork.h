#pragma once

#include <QImage>

#include <future>
#include <thread>

// What the first window needs and what takes no window to make, done on threads of their own
// while the main thread goes on: the font configuration while the application object connects to
// the display, the program's icon and the cover picture while the window is built. Whatever is
// asked for is waited for, and so is whatever is left when its object goes.
namespace startupwork {

// Needs no application object.
std::future<void> loadFonts();

class Pictures
{
public:
    // Needs the application object. Nothing is read where no screen shows the windows.
    explicit Pictures(bool forScreen);
    ~Pictures();
    Pictures(const Pictures &) = delete;
    Pictures &operator=(const Pictures &) = delete;

    // Each may be asked for once.
    QImage icon();
    QImage cover();

private:
    std::future<QImage> iconReading;
    std::future<QImage> coverReading;
    std::thread imageFormats;
};

} // namespace startupwork
