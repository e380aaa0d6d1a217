// The yardstick for the terms dialog's first frame: a dialog of the terms dialog's size that shows
// the same terms in a text browser, in the interface font the benchmark's windows name, laid out
// before it shows and drawn with the raster engine alone, as the benchmark draws.
//
//   vexa_bench_terms TERMS_FILE
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFont>
#include <QTextBrowser>
#include <QVBoxLayout>

int main(int argc, char **argv)
{
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"),
        { QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Droid Sans Fallback") });
    QDialog dialog;
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(12);
    dialog.setFont(font);
    auto *layout = new QVBoxLayout(&dialog);
    auto *browser = new QTextBrowser;
    layout->addWidget(browser);
    QFile terms(QString::fromLocal8Bit(argv[1]));
    if (!terms.open(QIODevice::ReadOnly))
        return 1;
    browser->setText(QString::fromUtf8(terms.readAll()));
    dialog.setWindowTitle(QStringLiteral("VexaBenchTerms"));
    dialog.setFixedSize(637, 432);
    layout->activate();
    dialog.show();
    return app.exec();
}
