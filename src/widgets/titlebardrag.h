#pragma once

#include <QPoint>

class QMouseEvent;
class QWidget;

// Moving a frameless window by its title strip: a left press inside the strip hands the move to
// the window system; where that refuses, the press starts a drag of our own, every move then
// carries the window along by the cursor's travel, whatever buttons are held, and a left
// release ends it. The window hands its mouse events here.
class TitleBarDrag
{
public:
    // titleBar is the strip, a widget inside window.
    void press(QWidget *window, const QWidget *titleBar, const QMouseEvent *event);
    void move(QWidget *window, const QMouseEvent *event);
    void release(const QMouseEvent *event);

    bool active() const { return dragging; }

private:
    bool dragging = false;
    QPoint lastPos; // global cursor position at the last step
};
