#include "app/eula.h"

#include "base/textcut.h"

#include "ui_eula.h"

#include <glog/logging.h>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QTextBlockFormat>
#include <QTextCursor>

namespace {

// The terms come with the program; a text far beyond any terms of use is not ours to show.
constexpr qint64 maximumTermsSize = 1024 * 1024;

} // namespace

EULA::EULA(QWidget *parent)
    : QDialog(parent)
    , ui(new Ui::EULA)
{
    ui->setupUi(this);
    setWindowTitle(QStringLiteral("Vexa Benchmark Tool License"));
    setFixedSize(637, 432);

    // The terms follow the system's locale, whichever language the interface speaks.
    const QString termsPath = QLocale().language() == QLocale::Chinese
        ? QStringLiteral(":/LICENSE_ZH.txt")
        : QStringLiteral(":/LICENSE_EN.txt");
    if (!QFile::exists(termsPath)) {
        LOG(INFO) << "NO EULA txt found";
        qDebug() << "NO EULA txt found";
        // Without terms nothing can be accepted: the modal run returns at once, rejected.
        QCoreApplication::exit(0);
    }

    // The terms and their centred title go into the document as one change, which is laid out
    // once: the text browser's own call for the alignment lays the whole text out again.
    QTextCursor change(ui->textBrowser->document());
    change.beginEditBlock();
    QFile terms(termsPath);
    if (terms.open(QIODevice::ReadOnly)) {
        ui->textBrowser->setText(textcut::utf8UpToNul(terms.read(maximumTermsSize)));
        terms.close();
    }
    // The title is the terms' first paragraph.
    change.movePosition(QTextCursor::Start);
    QTextBlockFormat centred;
    centred.setAlignment(Qt::AlignCenter);
    change.mergeBlockFormat(centred);
    change.endEditBlock();
    ui->Tip->setWordWrap(true);
    // The terms show no text of their own that names them; the heading above them does.
    ui->textBrowser->setAccessibleName(ui->License->text());
    fitNameBesideLine();
}

// The small grey name above the buttons was laid out for one font; it takes the room its text
// needs in the fonts of this system, and the line beside it starts after it.
void EULA::fitNameBesideLine()
{
    const int gap = ui->line->x() - ui->label->geometry().right() - 1;
    QRect name = ui->label->geometry();
    name.setSize(name.size().expandedTo(ui->label->sizeHint()));
    ui->label->setGeometry(name);
    QRect line = ui->line->geometry();
    line.setLeft(name.right() + 1 + gap);
    ui->line->setGeometry(line);
}

EULA::~EULA()
{
    delete ui;
}
