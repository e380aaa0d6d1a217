// The renderer: renders a scene's render queue into an output folder and reports the times.
//
//   vexa_immerse -startOption=1 -startFile=<scene file> -renderOutputDir=<folder>
#include "renderjob.h"

extern "C" {
#include <libavutil/log.h>
}

#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace {

int usage(const char *why)
{
    std::fprintf(stderr,
        "vexa_immerse: %s\n"
        "usage: vexa_immerse -startOption=1 -startFile=<scene file> "
        "-renderOutputDir=<folder>\n",
        why);
    return 2;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // The codec library's own chatter is of no use to the benchmark; its errors still show.
    av_log_set_level(AV_LOG_ERROR);
    QString option;
    QString sceneFile;
    QString outputDir;
    const QStringList arguments = QCoreApplication::arguments().mid(1);
    for (const QString &argument : arguments) {
        // Each value runs to the end of its argument, blanks and quotes included.
        if (argument.startsWith(QLatin1String("-startOption=")))
            option = argument.mid(13);
        else if (argument.startsWith(QLatin1String("-startFile=")))
            sceneFile = argument.mid(11);
        else if (argument.startsWith(QLatin1String("-renderOutputDir=")))
            outputDir = argument.mid(17);
        else
            return usage(qPrintable(QStringLiteral("unknown argument %1").arg(argument)));
    }
    if (option != QLatin1String("1"))
        return usage("-startOption=1 is the only start this renderer knows");
    if (sceneFile.isEmpty() || outputDir.isEmpty())
        return usage("a scene file and an output folder are needed");

    RenderJob job(sceneFile, outputDir, QCoreApplication::applicationDirPath());
    if (!job.run()) {
        std::fprintf(stderr, "vexa_immerse: %s\n", qPrintable(job.errorString()));
        return 1;
    }
    return 0;
}
