// The least a Qt Widgets program does to show one window with a line of text laid out as a real
// window lays out its texts: a label in a layout, in the interface font the benchmark's windows
// name, measured and placed before the window shows. The yardstick for the benchmark's start-up
// time and memory. The window has the benchmark window's size and a title of its own.
//
//   vexa_bench_minimal [--quit-after-ms=N] [--raster-widgets]
//     --quit-after-ms=N   ends N ms after its window is shown
//     --raster-widgets    draws with the raster engine alone, as the benchmark does, so that no
//                         OpenGL driver loads
#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <cstring>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raster-widgets") == 0)
            QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    }
    QApplication app(argc, argv);
    // The system's stand-in for the interface font, as the benchmark has it.
    QFont::insertSubstitutions(QStringLiteral("Microsoft YaHei"),
        { QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"),
            QStringLiteral("Droid Sans Fallback") });
    QWidget window;
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPixelSize(12);
    window.setFont(font);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Hello Qt!")));
    window.setWindowTitle(QStringLiteral("VexaBenchMinimal"));
    window.resize(666, 429);
    // The text is measured and placed now, before anything is mapped.
    layout->activate();
    window.show();
    const QString quitOption = QStringLiteral("--quit-after-ms=");
    for (const QString &argument : app.arguments()) {
        if (argument.startsWith(quitOption))
            QTimer::singleShot(argument.mid(quitOption.size()).toInt(), &app, &QApplication::quit);
    }
    return app.exec();
}
