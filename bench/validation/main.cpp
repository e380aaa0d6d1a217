// Times the scene archive's validation, as the scene stage runs it, over archives of the
// folders given: each folder holds a "BenchmarkScene.7z" whose size and head digest are taken
// as the expected ones, so that every call does the whole work of a passing validation.
//
//   vexa_bench_validation REPETITIONS FOLDER...
// prints, for each folder, "FOLDER: <mean microseconds per validation>".
#include "run/rendertest.h"
#include "run/scenepackage.h"

#include <glog/logging.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <cstdio>

struct RenderTestAccess
{
    static void expect(
        RenderTest &window, const QString &folder, qint64 size, const QString &digest)
    {
        window.appDir = folder + QLatin1Char('/');
        window.sceneSize = size;
        window.sceneDigest = digest;
    }
};

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    FLAGS_minloglevel = google::GLOG_ERROR;
    const QStringList arguments = app.arguments();
    const int repetitions = arguments.value(1).toInt();
    if (repetitions <= 0 || arguments.size() < 3) {
        std::fprintf(stderr, "usage: vexa_bench_validation REPETITIONS FOLDER...\n");
        return 2;
    }
    // Never destroyed: the window's end stops every renderer of the user.
    RenderTest *window = new RenderTest;
    for (const QString &folder : arguments.mid(2)) {
        QFile archive(folder + QStringLiteral("/BenchmarkScene.7z"));
        if (!archive.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(archive.fileName()));
            return 1;
        }
        RenderTestAccess::expect(*window, folder, archive.size(),
            scenepackage::headDigest(archive.read(scenepackage::headLength)));
        archive.close();
        if (!window->validateZipFile()) {
            std::fprintf(stderr, "%s does not validate\n", qPrintable(folder));
            return 1;
        }
        QElapsedTimer clock;
        clock.start();
        bool valid = true;
        for (int i = 0; i < repetitions; ++i)
            valid = window->validateZipFile() && valid;
        const double microseconds = double(clock.nsecsElapsed()) / 1000.0 / repetitions;
        if (!valid)
            return 1;
        std::printf("%s: %.3f\n", qPrintable(folder), microseconds);
    }
    return 0;
}
