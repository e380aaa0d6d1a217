#pragma once

#include <QObject>

class QLabel;
class QPainter;
class QRectF;
class QString;

// A plain label's text of several lines, drawn a line at a time where the label would draw it
// whole, pixel for pixel the same. Whole, the line breaks reach the font library as characters
// of their own, for which the interface font has no glyph: its missing glyph belongs to no
// script, so the hinter takes it for an ideograph and first measures a hundred or so ideographs
// of the CJK interface font, which brings 2.6 MB of the font file into memory for a note in
// English. It belongs to the label it draws.
class LineByLineText : public QObject
{
public:
    explicit LineByLineText(QLabel *label);

    // Draws the text as QPainter::drawText draws it in that rectangle with those flags, each
    // line laid out alone. False, and nothing drawn, where the text or flags ask for more than
    // lines (tabs, mnemonics, right-to-left text, justified or empty lines): there the caller
    // draws it whole.
    static bool draw(QPainter *painter, const QRectF &rect, int flags, const QString &text);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool paint();

    QLabel *label;
};
