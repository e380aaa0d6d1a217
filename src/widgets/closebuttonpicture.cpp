#include "widgets/closebuttonpicture.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

#include <QtMath>

namespace {

// The picture is one tile of 32 x 32, in the middle of the button, as the window's first design
// laid it down.
constexpr int tile = 32;

// The tile at a scale of 1, pixel by pixel: white, with the opacity of each letter below
// ("." none). The cross alone, and the cross on a faint disc while the mouse is over it.
// . 0, a 46, b 143, c 255
const char *const crossRows[tile] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "...........a........a...........",
    "..........acb......bca..........",
    "...........bcb....bcb...........",
    "............bcb..bcb............",
    ".............bcbbcb.............",
    "..............bccb..............",
    "..............bccb..............",
    ".............bcbbcb.............",
    "............bcb..bcb............",
    "...........bcb....bcb...........",
    "..........acb......bca..........",
    "...........a........a...........",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};
const uchar crossRowsAlpha[] = { 0, 46, 143, 255 };
// . 0, a 6, b 7, c 19, d 25, e 26, f 36, g 41, h 50, i 53, j 55, k 56, l 92, m 167, n 255
const char *const hoveredRows[tile] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "...........beghjjhgeb...........",
    ".........afjkkkkkkkkjfa.........",
    "........cikkkkkkkkkkkkic........",
    ".......djkkkkkkkkkkkkkkjd.......",
    "......cjkkkkkkkkkkkkkkkkjc......",
    ".....aikkkkkkkkkkkkkkkkkkia.....",
    ".....fkkkkklkkkkkkkklkkkkkf.....",
    "....bjkkkklnmkkkkkkmnlkkkkja....",
    "....ekkkkkkmnmkkkkmnmkkkkkke....",
    "....gkkkkkkkmnmkkmnmkkkkkkkg....",
    "....hkkkkkkkkmnmmnmkkkkkkkkh....",
    "....jkkkkkkkkkmnnmkkkkkkkkkj....",
    "....jkkkkkkkkkmnnmkkkkkkkkkj....",
    "....hkkkkkkkkmnmmnmkkkkkkkkh....",
    "....gkkkkkkkmnmkkmnmkkkkkkkg....",
    "....ekkkkkkmnmkkkkmnmkkkkkke....",
    "....bjkkkklnmkkkkkkmnlkkkkja....",
    ".....fkkkkklkkkkkkkklkkkkkf.....",
    ".....aikkkkkkkkkkkkkkkkkkia.....",
    "......cjkkkkkkkkkkkkkkkkjc......",
    ".......djkkkkkkkkkkkkkkjd.......",
    "........cikkkkkkkkkkkkic........",
    ".........afjkkkkkkkkjfa.........",
    "...........aeghjjhgea...........",
    "................................",
    "................................",
    "................................",
    "................................",
};
const uchar hoveredRowsAlpha[] = { 0, 6, 7, 19, 25, 26, 36, 41, 50, 53, 55, 56, 92, 167, 255 };

QImage tileAtScaleOne(bool hovered)
{
    const char *const *rows = hovered ? hoveredRows : crossRows;
    const uchar *alpha = hovered ? hoveredRowsAlpha : crossRowsAlpha;
    QImage image(tile, tile, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < tile; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < tile; ++x) {
            const char letter = rows[y][x];
            const int a = letter == '.' ? 0 : alpha[letter - 'a' + 1];
            line[x] = qRgba(a, a, a, a);
        }
    }
    return image;
}

// The same shapes at any other scale: a cross of two strokes, on a disc while hovered.
void drawTile(QPainter &painter, bool hovered)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    if (hovered) {
        painter.setBrush(QColor(255, 255, 255, 56));
        painter.drawEllipse(QPointF(16, 16), 12, 12);
    }
    QPen stroke(QColor(255, 255, 255), 1.5, Qt::SolidLine, Qt::FlatCap);
    painter.setPen(stroke);
    painter.setBrush(Qt::NoBrush);
    painter.drawLine(QPointF(10.9, 10.9), QPointF(21.1, 21.1));
    painter.drawLine(QPointF(21.1, 10.9), QPointF(10.9, 21.1));
}

} // namespace

CloseButtonPicture::CloseButtonPicture(QPushButton *button)
    : QObject(button)
{
    button->installEventFilter(this);
    button->update();
}

QImage CloseButtonPicture::picture(bool hovered, qreal devicePixelRatio, const QSize &size)
{
    const QSize pixels(
        qCeil(size.width() * devicePixelRatio), qCeil(size.height() * devicePixelRatio));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // One tile, in the middle of the button across and from its top down.
    const QPoint origin((size.width() - tile) / 2, (size.height() - tile) / 2);
    if (devicePixelRatio == 1.0) {
        painter.drawImage(origin, tileAtScaleOne(hovered));
    } else {
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.setClipRect(QRect(QPoint(), size));
        painter.translate(origin);
        drawTile(painter, hovered);
    }
    painter.end();
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

bool CloseButtonPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent())
        return false;
    auto *button = static_cast<QPushButton *>(watched);
    if (event->type() == QEvent::Enter || event->type() == QEvent::Leave)
        button->update();
    if (event->type() != QEvent::Paint)
        return false;
    // The button's style sheet draws nothing of its own: no border, no background, no text.
    const bool hovered = button->underMouse();
    const qreal ratio = button->devicePixelRatioF();
    Drawn &drawn = hovered ? hoveredPicture : plainPicture;
    if (drawn.image.isNull() || drawn.ratio != ratio || drawn.size != button->size())
        drawn = { picture(hovered, ratio, button->size()), ratio, button->size() };
    QPainter painter(button);
    painter.drawImage(0, 0, drawn.image);
    return true;
}
