#pragma once

#include <QImage>

#include <future>

// What the first window needs and what takes no window to make, done on threads of their own
// while the main thread goes on: the font configuration while the application object connects to
// the display, the program's icon and the cover picture while the window is built. What is asked
// for is waited for, and so is what is left when its object goes. Where no thread can be started,
// each is done when it is asked for.
namespace startupwork {

// Needs no application object; to be waited for before anything of Qt's can use a font.
std::future<void> loadFonts();

class Pictures
{
public:
    // Needs the application object. Nothing is read where no screen shows the windows.
    explicit Pictures(bool forScreen);

    // Each may be asked for once.
    QImage icon();
    QImage cover();

private:
    std::future<QImage> iconReading;
    std::future<QImage> coverReading;
};

} // namespace startupwork
