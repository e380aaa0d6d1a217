#pragma once

#include <QWidget>

class QPushButton;

// A frame around a button that has the keyboard's focus, drawn only when the keyboard brought
// it there (Tab, Shift+Tab), never for the focus a window hands its first button when it is
// activated. The button takes focus from the keyboard alone, so a click gives it none, and with
// its frame shown Return or Enter presses it as Space does. Without the frame the button keeps
// its hands off Space and Return, which go on to the window: an unseen focus presses nothing.
class KeyboardFocusFrame : public QWidget
{
    Q_OBJECT

public:
    // The frame follows the button's rounded corners.
    KeyboardFocusFrame(QPushButton *button, int cornerRadius);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QPushButton *button;
    int cornerRadius;
    // Shown when the window lost its activation: shown again when it comes back.
    bool shownBeforeDeactivation = false;
};
