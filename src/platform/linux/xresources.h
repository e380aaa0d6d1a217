#pragma once

#include <QByteArray>

// The X server's resource database as the desktop publishes it on the root window
// ("Xft.dpi:\t144\n..."), the text that `xrdb -query` prints.
namespace xresources {

// The screen resolution the desktop asks fonts and toolkits to use; 0 when the text names none
// or names an unusable one.
int xftDpi(const QByteArray &resources);

} // namespace xresources
