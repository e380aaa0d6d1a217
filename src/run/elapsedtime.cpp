/*
 * Paints one line of right-aligned text on a solid ground and schedules a repaint only when the
 * text differs from the last one.
 */
#include "run/elapsedtime.h"

#include <QPainter>

namespace {

// The window's ground and the status text's colour and size.
const QColor ground(0x1a, 0x1e, 0x25);
const QColor ink(0xa1, 0xa2, 0xa5);
constexpr int pixelSize = 13;

} // namespace

ElapsedTime::ElapsedTime(QWidget *parent)
    : QWidget(parent)
{
    // Qt no longer clears the background first, so paintEvent must fill the whole rectangle
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ElapsedTime::setText(const QString &text)
{
    if (text == shown)
        return;
    shown = text;
    update();
}

void ElapsedTime::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), ground);
    QFont face = font();
    face.setPixelSize(pixelSize);
    face.setBold(false);
    painter.setFont(face);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, shown);
}
