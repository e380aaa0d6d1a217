#pragma once

#include <QObject>
#include <QPixmap>

class QLabel;

// The window's cover, drawn across its label as the label's border image draws it, from a
// picture read beforehand instead of by the style sheet when the window is first polished. It
// belongs to the label it draws on.
class CoverPicture : public QObject
{
public:
    CoverPicture(QLabel *label, const QPixmap &picture);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPixmap picture;
};
