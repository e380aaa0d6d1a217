#pragma once

#include <QImage>

#include <functional>
#include <memory>

#include <future>

// What the first window needs and what takes no window to make, done on threads of their own
// while the main thread goes on: the font configuration while the application object connects to
// the display, the program's icon and then the cover picture while the window is built. What is
// asked for is waited for, and so is what is left when its object goes. Where no thread can be
// started, each is done when it is asked for.
namespace startupwork {

// Needs no application object; to be waited for before anything of Qt's can use a font.
std::future<void> loadFonts();

class Pictures
{
public:
    // Needs the application object. Nothing is read where no screen shows the windows.
    explicit Pictures(bool forScreen);

    // Each may be asked for once, by one of the calls below.
    QImage icon();
    QImage cover();
    // The cover handed to use on the main thread: at once when it has been read, else from the
    // event loop as soon as it has, so that the main thread never waits for it.
    void whenCoverRead(std::function<void(QImage)> use);

private:
    struct Handover;
    std::shared_ptr<Handover> coverHandover;
    std::future<QImage> iconReading;
    std::future<QImage> coverReading;
};

} // namespace startupwork
