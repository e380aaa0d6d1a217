#include "run/coverpicture.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <qdrawutil.h>

CoverPicture::CoverPicture(QLabel *label, const QPixmap &picture)
    : QObject(label)
    , picture(picture)
{
    label->installEventFilter(this);
    label->update();
}

bool CoverPicture::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != parent() || event->type() != QEvent::Paint)
        return false;
    // The picture is opaque and covers the whole label, which holds nothing else to draw.
    auto *label = static_cast<QLabel *>(watched);
    QPainter painter(label);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    qDrawBorderPixmap(&painter, label->rect(), QMargins(), picture);
    return true;
}
