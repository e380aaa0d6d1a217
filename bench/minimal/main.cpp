// The least a Qt Widgets program does to show one window with a line of text, as Qt's own first
// example does: the yardstick for the benchmark's start-up time and memory. The window has the
// benchmark window's size and a title of its own.
//
//   vexa_bench_minimal [--quit-after-ms=N] [--raster-widgets]
//     --quit-after-ms=N   ends N ms after its window is shown
//     --raster-widgets    draws with the raster engine alone, as the benchmark does, so that no
//                         OpenGL driver loads
#include <QApplication>
#include <QLabel>
#include <QTimer>

#include <cstring>

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--raster-widgets") == 0)
            QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    }
    QApplication app(argc, argv);
    QLabel window(QStringLiteral("Hello Qt!"));
    window.setWindowTitle(QStringLiteral("VexaBenchMinimal"));
    window.resize(666, 429);
    window.show();
    const QString quitOption = QStringLiteral("--quit-after-ms=");
    for (const QString &argument : app.arguments()) {
        if (argument.startsWith(quitOption))
            QTimer::singleShot(argument.mid(quitOption.size()).toInt(), &app, &QApplication::quit);
    }
    return app.exec();
}
