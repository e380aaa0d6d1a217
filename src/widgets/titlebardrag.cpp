#include "widgets/titlebardrag.h"

#include <QMouseEvent>
#include <QRect>
#include <QWidget>
#include <QWindow>

namespace {

// The cursor's global position to the nearest whole pixel.
QPoint globalPosition(const QMouseEvent *event)
{
    return event->screenPos().toPoint();
}

} // namespace

void TitleBarDrag::press(QWidget *window, const QWidget *titleBar, const QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    // Measured from the window's outer corner, where the strip lies, whichever child got the
    // press first.
    const QRect strip(titleBar->mapTo(window, QPoint(0, 0)), titleBar->size());
    const QPoint global = globalPosition(event);
    if (!strip.contains(global - window->frameGeometry().topLeft()))
        return;
    // The window system moves the window itself where it can: Wayland compositors let no
    // program place its own windows, and X11 window managers then keep to their own rules
    // (screen edges, snapping). The window gets no further mouse events of this drag.
    QWindow *handle = window->windowHandle();
    if (handle && handle->startSystemMove())
        return;
    lastPos = global;
    dragging = true;
}

void TitleBarDrag::move(QWidget *window, const QMouseEvent *event)
{
    if (!dragging)
        return;
    const QPoint global = globalPosition(event);
    window->move(window->pos() + global - lastPos);
    lastPos = global;
}

void TitleBarDrag::release(const QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragging = false;
}
