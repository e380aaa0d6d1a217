#pragma once

#include <QProxyStyle>

// The system's style with one difference: the buttons of a dialog's button box (the terms'
// OK and Cancel, a message box's OK) show their text alone, as on Windows. On this system Qt
// would give them the theme's pictures, and the first of those loads every image plugin (GIF,
// ICO, JPEG, SVG) before the dialog's first frame.
class ButtonTextStyle : public QProxyStyle
{
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option = nullptr,
        const QWidget *widget = nullptr, QStyleHintReturn *returnData = nullptr) const override;
};
