#pragma once

#include <QImage>
#include <QStringList>

#include <functional>
#include <memory>

#include <future>

// What the first window needs and what takes no window to make, done on threads of their own
// while the main thread goes on: the font configuration while the application object connects to
// the display, the program's icon and then the cover picture while the window is built. What is
// asked for is waited for, and so is what is left when its object goes. Where no thread can be
// started, each is done when it is asked for.
namespace startupwork {

// The font configuration read, and then the old logs given removed, on a thread of their own:
// the fonts are waited for before anything of Qt's can use a font; nobody waits for the removal,
// which would otherwise hold up the first window by half a millisecond, before the object goes.
// Needs no application object.
class EarlyWork
{
public:
    explicit EarlyWork(QStringList oldLogs);
    ~EarlyWork();
    EarlyWork(const EarlyWork &) = delete;
    EarlyWork &operator=(const EarlyWork &) = delete;

    void waitForFonts();

private:
    std::future<void> fontsRead;
    std::future<void> all;
};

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
