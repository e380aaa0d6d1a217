// The benchmark window's form as Qt builds it, with nothing of the program around it and without
// its pictures: the widgets, their style sheets and their fonts, laid out and shown. What the
// program's start-up takes beyond it is the program's own; what it takes beyond the minimal
// program is the form's.
//
//   vexa_bench_form
#include "ui_rendertest.h"

#include <QApplication>
#include <QFont>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    // The system's stand-in for the interface font the style sheets name, as the program has it.
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"),
        { QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Droid Sans Fallback") });
    QWidget window;
    Ui::RenderTest form;
    form.setupUi(&window);
    form.label_2->setStyleSheet(QString());
    form.closeBtn->setStyleSheet(QString());
    window.setWindowTitle(QStringLiteral("VexaBenchForm"));
    window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    form.Title->setText(QStringLiteral("Hardware Test"));
    form.Content->setText(QStringLiteral("The test is carried out by opening a preset project and "
                                         "rendering an image, which will generate results within "
                                         "10-20 minites"));
    form.startBtn->setText(QStringLiteral("Start Testing"));
    form.progressBar->hide();
    form.progressBar->setMaximum(0);
    form.Content->setWordWrap(true);
    window.show();
    return app.exec();
}
