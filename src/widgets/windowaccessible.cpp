/*
 * Installs an accessibility factory that presents widgets of two named classes as windows when
 * they are top-level; for other objects it returns null, which leaves them to other factories.
 */
#include "widgets/windowaccessible.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace {

// The program's own top-level window classes.
QAccessibleInterface *windowInterface(const QString &className, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->isWindow()
        || (className != QLatin1String("RenderTest")
            && className != QLatin1String("displayResults")))
        return nullptr;
    return new QAccessibleWidget(widget, QAccessible::Window);
}

} // namespace

namespace windowaccessible {

void announceWindows()
{
    // A static's initialiser runs once, so later calls install nothing.
    static const bool installed = [] {
        QAccessible::installFactory(windowInterface);
        return true;
    }();
    Q_UNUSED(installed)
}

} // namespace windowaccessible
