/*
 * Sets the labels already under a window, however deep, to plain text.
 */
#include "widgets/plaintext.h"

#include <QLabel>
#include <QWidget>

namespace plaintext {

void makeLabelsPlain(QWidget *window)
{
    for (QLabel *label : window->findChildren<QLabel *>())
        label->setTextFormat(Qt::PlainText);
}

} // namespace plaintext
