#pragma once

#include <QImage>
#include <QObject>
#include <QSize>

class QPushButton;

// The close button's picture, a white cross (on a faint disc while the mouse is over it), drawn
// by the program itself instead of read from a picture file by the button's style sheet: no
// image reader is loaded for it, and at a larger scale it is drawn sharp at that scale. It
// belongs to the button it draws on.
class CloseButtonPicture : public QObject
{
public:
    explicit CloseButtonPicture(QPushButton *button);

    // The picture across a button of that size, at that many device pixels per pixel.
    static QImage picture(bool hovered, qreal devicePixelRatio, const QSize &size);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Drawn
    {
        QImage image;
        qreal ratio = 0;
        QSize size;
    };
    Drawn plainPicture;
    Drawn hoveredPicture;
};
