#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where the program's windows open in relation to each other.
namespace windowplacement {

// The top-left corner of a window of this size whose middle is the middle of the window it
// opens over, moved inside the screen's free area (the whole window where it is larger than
// the area, from the area's top-left corner); an empty area leaves the middle as it is.
QPoint centredOver(const QRect &over, const QSize &size, const QRect &available);

} // namespace windowplacement
