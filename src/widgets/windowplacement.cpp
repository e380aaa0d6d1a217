/*
 * Centres one window over another, then clamps its corner to the free area.
 */
#include "widgets/windowplacement.h"

#include <QtGlobal>

namespace windowplacement {

QPoint centredOver(const QRect &over, const QSize &size, const QRect &available)
{
    QPoint corner(over.x() + (over.width() - size.width()) / 2,
        over.y() + (over.height() - size.height()) / 2);
    if (available.isEmpty())
        return corner;
    // right() is left + width - 1, hence the + 1. The outer qMax lets the left edge win.
    corner.setX(qMax(available.left(), qMin(corner.x(), available.right() + 1 - size.width())));
    corner.setY(qMax(available.top(), qMin(corner.y(), available.bottom() + 1 - size.height())));
    return corner;
}

} // namespace windowplacement
