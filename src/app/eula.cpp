#include "app/eula.h"

#include "base/textcut.h"

#include "ui_eula.h"

#include <glog/logging.h>

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLocale>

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

    QFile terms(termsPath);
    if (terms.open(QIODevice::ReadOnly)) {
        ui->textBrowser->setText(textcut::utf8UpToNul(terms.read(maximumTermsSize)));
        terms.close();
    }
    ui->Tip->setWordWrap(true);
    // The terms show no text of their own that names them; the heading above them does.
    ui->textBrowser->setAccessibleName(ui->License->text());
    fitNameBesideLine();
    // After setText the cursor stands in the first paragraph, the terms' title.
    ui->textBrowser->setAlignment(Qt::AlignCenter);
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
