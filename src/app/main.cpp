#include "app/animationpace.h"
#include "app/eula.h"
#include "app/runflags.h"
#include "app/startup.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/instanceguard.h"
#include "platform/language.h"
#include "platform/registry.h"
#include "run/rendertest.h"

#include <gflags/gflags.h>
#include <glog/logging.h>

#include <QApplication>
#include <QDir>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QSharedMemory>
#include <QTranslator>

#include <cstdio>

DEFINE_bool(silence, false,
    "running benchmark and output the results to the console rather than uploading them "
    "online");
DEFINE_string(outputPath, "", "outputPath of render results");

namespace {

const char agreementKey[]
    = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa Render";
const char agreementValue[] = "BenchmarkAgreeLicense";

QStringList argumentList(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    return arguments;
}

} // namespace

int main(int argc, char **argv)
{
    platform::prepareStandardStreams();

    // Without a first argument the program still needs a name for its log and its flags.
    char fallbackName[] = "VexaBenchmark";
    char *fallbackArgv[] = { fallbackName, nullptr };
    const bool argvMissing = argc < 1 || !argv || !argv[0];
    if (argvMissing) {
        argc = 1;
        argv = fallbackArgv;
    }

    platform::setProcessDpiAware();
    int horizontalDpi = 0;
    int verticalDpi = 0;
    platform::logicalDpi(horizontalDpi, verticalDpi);
    qputenv("QT_SCALE_FACTOR", startup::scaleFactorText(horizontalDpi, verticalDpi).toLatin1());

    // A headless run must also work on a machine without any screen.
    if (startup::silenceRequested(argumentList(argc, argv))
        && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && !platform::displayReachable())
        qputenv("QT_QPA_PLATFORM", "offscreen");

    runflags::prepareArguments(argc, argv);

    QDir::setCurrent(startup::programFolder(QString::fromLocal8Bit(argv[0])));

    // The windows draw with Qt's raster engine alone. Without this, an X11 desktop loads its
    // OpenGL driver for the first window, which would make the window take twice as long to show.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    QApplication app(argc, argv);
    // Five frames a second are enough for the busy bar, and leave the processor to the render.
    AnimationPace animationPace(200);
    animationPace.install();
    platform::installFontSubstitutes();
    QCoreApplication::addLibraryPath(QStringLiteral("./"));

    if (!QDir(QStringLiteral("./logs")).exists())
        QDir().mkpath(QStringLiteral("./logs"));

    google::InitGoogleLogging(argv[0]);
    google::SetLogDestination(google::GLOG_INFO, "./logs/Render_Test_");
    FLAGS_logbufsecs = 0;
    FLAGS_max_log_size = 10;
    FLAGS_stop_logging_if_full_disk = true;
    FLAGS_minloglevel = 0;

    LOG(WARNING) << "VexaPerfTool beg";
    if (argvMissing) {
        LOG(INFO) << "argv null:";
    } else {
        for (int i = 0; i < argc; ++i)
            LOG(INFO) << i << " argv: " << argv[i];
    }

    const int firstArgument = gflags::ParseCommandLineFlags(&argc, &argv, false);
    LOG(INFO) << "parse command line:" << firstArgument;
    LOG(INFO) << "silence: " << FLAGS_silence;
    LOG(INFO) << "outputPath: " << FLAGS_outputPath;

    QLoggingCategory *qtMessages = QLoggingCategory::defaultCategory();
    qtMessages->setEnabled(QtDebugMsg, false);
    qtMessages->setEnabled(QtWarningMsg, false);
    qtMessages->setEnabled(QtCriticalMsg, false);

    QTranslator translator;
    if (startup::usesChineseTranslation(platform::userDefaultLanguageId())) {
        if (!translator.load(QStringLiteral(":/ch_tr.qm"))) {
            LOG(INFO) << "Missing translation file ch_tr.qm";
            return 0;
        }
        app.installTranslator(&translator);
    }

    if (runflags::historyRequested())
        return runflags::printHistory();
    if (!runflags::runsAccepted(FLAGS_silence))
        return 1;

    const auto agreement = platform::openRegistryKey(QString::fromLatin1(agreementKey));
    const QString accepted = QString::fromLatin1(agreementValue);
    if (FLAGS_silence) {
        platform::setRegistryValue(*agreement, accepted, true);
        agreement->sync();
    } else {
        if (!platform::registryContains(*agreement, accepted)) {
            platform::setRegistryValue(*agreement, accepted, false);
            agreement->sync();
        }
        if (!platform::registryValue(*agreement, accepted).toBool()) {
            bool agreed = false;
            {
                EULA terms;
                agreed = terms.exec() == QDialog::Accepted;
            }
            if (!agreed)
                return 0;
            platform::setRegistryValue(*agreement, accepted, true);
            agreement->sync();
        }
    }

    RenderTest *window = RenderTest::instance();

    QSharedMemory instanceGuard(QStringLiteral("renderTest"));
    platform::releaseStaleSegment(instanceGuard);
    if (instanceGuard.attach(QSharedMemory::ReadWrite)) {
        const QString running = QObject::tr("VexaBenchmark is already running");
        // Without a screen nobody could close the box, and the start would never end.
        if (startup::platformHasScreen(QGuiApplication::platformName()))
            QMessageBox::information(
                nullptr, QObject::tr("warning"), running, QMessageBox::Ok, QMessageBox::NoButton);
        else
            std::fprintf(stderr, "%s\n", running.toLocal8Bit().constData());
        return 0;
    }
    instanceGuard.create(1, QSharedMemory::ReadWrite);

    window->setRunOptions(FLAGS_silence, QByteArray::fromStdString(FLAGS_outputPath));
    window->setRenderRuns(runflags::renderRuns());
    window->show();

    if (FLAGS_silence) {
        if (!platform::attachParentConsole()) {
            LOG(INFO) << "AttachConsole failed, create its own console, error: "
                      << platform::lastConsoleError();
            platform::allocConsole(QStringLiteral("VexaBenchmarkConsole"));
        }
        platform::reopenStandardOutputOnConsole();
        window->renderTestprocedure();
        if (startup::quitRequested())
            return 0;
        // A failed run leaves its window open for the user to read and close. Without a screen
        // there is no window to read or close: say why on the error stream and end, so that an
        // unattended run never waits for ever.
        if (!startup::platformHasScreen(QGuiApplication::platformName())) {
            std::fprintf(stderr, "%s\n", window->statusText().toLocal8Bit().constData());
            return 1;
        }
    }
    return app.exec();
}
