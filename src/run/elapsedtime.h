#pragma once

#include <QString>
#include <QWidget>

// The time elapsed while a render runs, at the right end of the status title. It changes every
// second for the whole render, so it draws itself, opaque and small: a label under the window's
// style sheets would repaint the title below it and cost a millisecond each time.
class ElapsedTime : public QWidget
{
    Q_OBJECT

public:
    explicit ElapsedTime(QWidget *parent);

    void setText(const QString &text);
    QString text() const { return shown; }

    // Room for the longest text, "Elapsed 99:59:59, about 99:59:59 left" or its Chinese.
    static constexpr int width = 280;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString shown;
};
