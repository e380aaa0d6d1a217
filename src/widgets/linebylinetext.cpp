/*
 * Takes over the painting of a label whose text is several plain lines, laying out each line
 * alone. The filter set on the label catches its paint event and runs paint(), which draws the
 * frame, works out the text area and hands the text to draw(). A true result ends the event there;
 * false lets the label paint itself. So onlyLines() is asked before a painter is opened, and
 * nothing is drawn twice.
 */
#include "widgets/linebylinetext.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QLabel>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>

#include <QtMath>

#include <memory>
#include <vector>

namespace {

// Lines, and nothing that a line at a time would draw otherwise.
bool onlyLines(int flags, const QString &text)
{
    if (flags
        & (Qt::AlignJustify | Qt::TextJustificationForced | Qt::TextSingleLine
            | Qt::TextShowMnemonic | Qt::TextHideMnemonic | Qt::TextForceRightToLeft))
        return false;
    // A text with no line break has nothing to split and is left to the caller.
    if (!text.contains(QLatin1Char('\n')) || text.isRightToLeft())
        return false;
    for (const QChar c : text) {
        // Tabs, carriage returns, breaks of other kinds and texts of several lengths.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator || c.unicode() == 0x9c)
            return false;
    }
    // An empty line rules the text out, also one after a closing break: "a\n" splits into "a" and
    // "".
    for (const QStringRef &line : text.splitRef(QLatin1Char('\n'))) {
        if (line.isEmpty())
            return false;
    }
    return true;
}

} // namespace

LineByLineText::LineByLineText(QLabel *label)
    : QObject(label)
    , label(label)
{
    label->installEventFilter(this);
}

bool LineByLineText::draw(QPainter *painter, const QRectF &r, int flags, const QString &text)
{
    // Asked here too, since draw() is public and can be called without paint().
    if (!onlyLines(flags, text))
        return false;
    // As the painter lays out a text: each line break ends a line, lines stand on whole
    // pixels, one leading apart, and none is laid out once the rectangle is full unless the
    // text may run over it.
    const bool wrap = flags & (Qt::TextWordWrap | Qt::TextWrapAnywhere);
    const bool dontClip = flags & Qt::TextDontClip;
    // Without wrapping a line gets 16777216 pixels, so in practice only its break ends it. With
    // wrapping, a negative rectangle width counts as 0.
    const qreal lineWidth = wrap ? qMax<qreal>(0, r.width()) : qreal(0x01000000);
    const qreal leading = QFontMetricsF(painter->font()).leading();
    QTextOption option;
    option.setTextDirection(Qt::LeftToRight);
    option.setAlignment(Qt::AlignLeft);
    if (flags & Qt::TextWrapAnywhere)
        option.setWrapMode(QTextOption::WrapAnywhere);

    std::vector<std::unique_ptr<QTextLayout>> layouts;
    qreal height = -leading;
    qreal width = 0;
    bool full = false;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        if (full)
            break;
        // The layouts are kept until the second pass: the offsets need the height and width of the
        // whole text, known only after the last line.
        layouts.push_back(std::make_unique<QTextLayout>(paragraph, painter->font()));
        QTextLayout &layout = *layouts.back();
        layout.setTextOption(option);
        layout.setCacheEnabled(true);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            line.setLineWidth(lineWidth);
            height += leading;
            height = qCeil(height);
            line.setPosition(QPointF(0, height));
            height += line.ascent() + line.descent();
            width = qMax(width, line.naturalTextWidth());
            // The line that reaches the bottom is still kept and drawn, cut by the clip below;
            // only those after it are dropped, here and in the outer loop.
            if (!dontClip && height >= r.height()) {
                full = true;
                break;
            }
        }
        layout.endLayout();
    }

    // Negative when the text is taller than the rectangle: a height of 40 centred in 30 starts 5
    // pixels above the top.
    qreal yoff = 0;
    if (flags & Qt::AlignBottom)
        yoff = r.height() - height;
    else if (flags & Qt::AlignVCenter)
        yoff = (r.height() - height) / 2;
    qreal xoff = 0;
    if (flags & Qt::AlignRight)
        xoff = r.width() - width;
    else if (flags & Qt::AlignHCenter)
        xoff = (r.width() - width) / 2;
    const QRectF bounds(r.x() + xoff, r.y() + yoff, width, height);
    // The text counts as handled though nothing is drawn, so the caller does not draw it whole.
    if (flags & Qt::TextDontPrint)
        return true;

    const bool clip = !dontClip && !r.contains(bounds);
    if (clip) {
        painter->save();
        painter->setClipRect(r, Qt::IntersectClip);
    }
    for (const auto &layout : layouts) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            // Each line is aligned by its own advance; the widest line's width serves only the
            // bounds for the clip test.
            const qreal advance = line.horizontalAdvance();
            qreal lineX = 0;
            if (flags & Qt::AlignRight)
                lineX = r.width() - advance;
            else if (flags & Qt::AlignHCenter)
                lineX = (r.width() - advance) / 2;
            // The line adds the position set during layout, so only the rectangle's corner and the
            // offsets are passed.
            line.draw(painter, QPointF(r.x() + lineX, r.y() + yoff));
        }
    }
    if (clip)
        painter->restore();
    return true;
}

bool LineByLineText::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == label && event->type() == QEvent::Paint)
        return paint();
    return QObject::eventFilter(watched, event);
}

// What the label's own painting does for a plain text of its own: its frame, then its text in
// its contents less its margin and indent, in its text colour.
bool LineByLineText::paint()
{
    const QString text = label->text();
    const Qt::TextInteractionFlags selectable
        = Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    // Disabled labels, labels with a buddy and those with selectable text are left to the label's
    // own painting.
    if (label->textFormat() != Qt::PlainText || !label->isEnabled() || label->buddy()
        || (label->textInteractionFlags() & selectable))
        return false;
    // An alignment with no horizontal part comes back with AlignLeft set, which the indent test
    // below relies on.
    const int align = int(QStyle::visualAlignment(Qt::LeftToRight, label->alignment()));
    const int flags
        = align | (label->wordWrap() ? int(Qt::TextWordWrap) : 0) | Qt::TextForceLeftToRight;
    if (!onlyLines(flags, text))
        return false;

    QPainter painter(label);
    QStyleOptionFrame frame;
    frame.initFrom(label);
    frame.frameShape = label->frameShape();
    frame.rect = label->frameRect();
    switch (label->frameShape()) {
    case QFrame::Box:
    case QFrame::HLine:
    case QFrame::VLine:
    case QFrame::StyledPanel:
    case QFrame::Panel:
        frame.lineWidth = label->lineWidth();
        frame.midLineWidth = label->midLineWidth();
        break;
    default:
        frame.lineWidth = label->frameWidth();
        break;
    }
    if (label->frameShadow() == QFrame::Sunken)
        frame.state |= QStyle::State_Sunken;
    else if (label->frameShadow() == QFrame::Raised)
        frame.state |= QStyle::State_Raised;
    label->style()->drawControl(QStyle::CE_ShapedFrame, &frame, &painter, label);

    const int margin = label->margin();
    QRect area = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    int indent = label->indent();
    // A negative indent asks for one derived from the font, but only with a frame: an x 8 pixels
    // wide and a margin of 1 give 8 / 2 - 1 = 3. Without a frame it stays negative and is skipped
    // below.
    if (indent < 0 && label->frameWidth())
        indent = label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2 - margin;
    if (indent > 0) {
        if (align & Qt::AlignLeft)
            area.setLeft(area.left() + indent);
        if (align & Qt::AlignRight)
            area.setRight(area.right() - indent);
        if (align & Qt::AlignTop)
            area.setTop(area.top() + indent);
        if (align & Qt::AlignBottom)
            area.setBottom(area.bottom() - indent);
    }
    QStyleOption style;
    style.initFrom(label);
    painter.setPen(QPen(style.palette.brush(label->foregroundRole()), painter.pen().widthF()));
    return draw(&painter, QRectF(area), flags, text);
}
