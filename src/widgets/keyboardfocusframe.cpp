#include "widgets/keyboardfocusframe.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include <optional>

namespace {

// A focused button that hides hands its focus on to the next one as if Tab had been pressed;
// the next one shows a frame only if the hidden one showed one.
std::optional<bool> handedOverFrame;

bool pressKey(const QKeyEvent *event)
{
    const int key = event->key();
    return (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

} // namespace

KeyboardFocusFrame::KeyboardFocusFrame(QPushButton *button, int cornerRadius)
    : QWidget(button)
    , button(button)
    , cornerRadius(cornerRadius)
{
    setObjectName(QStringLiteral("keyboardFocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    button->setFocusPolicy(Qt::TabFocus);
    button->installEventFilter(this);
    setGeometry(button->rect());
    hide();
}

bool KeyboardFocusFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != button)
        return false;
    switch (event->type()) {
    case QEvent::FocusIn: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        bool shown = false;
        if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason)
            shown = handedOverFrame.value_or(true);
        else if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            shown = shownBeforeDeactivation;
        else if (reason == Qt::ShortcutFocusReason)
            shown = true;
        handedOverFrame.reset();
        setVisible(shown);
        raise();
        break;
    }
    case QEvent::FocusOut: {
        const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
        shownBeforeDeactivation
            = (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            && isVisible();
        hide();
        break;
    }
    case QEvent::Hide:
        if (button->hasFocus()) {
            handedOverFrame = isVisible();
            // Nobody may take the focus over; the next Tab is a key's again.
            QTimer::singleShot(0, [] { handedOverFrame.reset(); });
        }
        break;
    case QEvent::Resize:
        setGeometry(button->rect());
        break;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto *key = static_cast<QKeyEvent *>(event);
        // The first Tab shows where the focus is before it moves it.
        if ((key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) && !isVisible()) {
            if (event->type() == QEvent::KeyPress) {
                show();
                raise();
            }
            return true;
        }
        if (!pressKey(key))
            break;
        if (!isVisible()) {
            // Ignored, the key goes on to the window as if no button had the focus.
            key->ignore();
            return true;
        }
        if (key->key() != Qt::Key_Space) {
            if (event->type() == QEvent::KeyPress && !key->isAutoRepeat())
                button->click();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return false;
}

void KeyboardFocusFrame::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // White, two pixels wide, just inside the button's edge: it stands out on the blue and
    // purple buttons as on the dark window and the cover under the cross.
    QPen pen(QColor(0xff, 0xff, 0xff));
    pen.setWidthF(2.0);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QRectF edge = QRectF(rect()).adjusted(1.0, 1.0, -1.0, -1.0);
    const qreal radius = qMin<qreal>(cornerRadius, qMin(edge.width(), edge.height()) / 2.0);
    painter.drawRoundedRect(edge, radius, radius);
}
