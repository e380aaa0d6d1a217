#include "app/animationpace.h"
#include "app/eula.h"
#include "app/flagcheck.h"
#include "app/jsonflag.h"
#include "app/refusal.h"
#include "app/runflags.h"
#include "app/startup.h"
#include "app/startupwork.h"
#include "base/logfiles.h"
#include "base/standardoutput.h"
#include "base/terminaltext.h"
#include "platform/console.h"
#include "platform/display.h"
#include "platform/instanceguard.h"
#include "platform/registry.h"
#include "platform/settings.h"
#include "platform/userfolder.h"
#include "run/rendertest.h"
#include "widgets/buttonstyle.h"
#include "widgets/windowplacement.h"

#include <gflags/gflags.h>
#include <glog/logging.h>

#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QIcon>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPixmap>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QTranslator>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The program's own flags; --help lists every flag defined in this folder.
DEFINE_bool(silence, false,
    "running benchmark and output the results to the console rather than uploading them "
    "online");
DEFINE_string(outputPath, "", "outputPath of render results");
DEFINE_bool(h, false, "show this help and exit");

namespace {

const char programName[] = "VexaBenchmark";
// The name of the desktop entry, whose StartupWMClass is the program name.
const char desktopEntryName[] = "vexa-benchmark";
const char agreementKey[]
    = "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vexa Render";
const char agreementValue[] = "BenchmarkAgreeLicense";
const char logBaseName[] = "Render_Test_";
// How --help writes the values of the flags whose type alone does not say it.
const std::pair<const char *, const char *> flagValueForms[]
    = { { "outputPath", "=FOLDER" }, { "history", "[=json]" } };

// The command line, kept whole for Qt's application object, and as the program reads it: its
// own arguments, without Qt's options, with their bytes as they were given.
struct Arguments
{
    Arguments(int argc, char **argv)
    {
        // Without a first argument the program still needs a name for its log and its flags.
        missing = argc < 1 || !argv || !argv[0];
        if (missing) {
            count = 1;
            values = fallback;
        } else {
            count = argc;
            values = argv;
        }
        QStringList all;
        for (int i = 0; i < count; ++i)
            all.append(QString::fromLocal8Bit(values[i]));
        for (const int position : startup::ownArgumentPositions(all))
            own.push_back(values[position]);
        for (int i = 1; i + 1 < all.size(); ++i) {
            if (all.at(i) == QLatin1String("-platform") || all.at(i) == QLatin1String("--platform"))
                platformOption = all.at(i + 1);
        }
    }

    QString program() const { return QString::fromLocal8Bit(values[0]); }

    bool missing = false;
    int count = 0;
    char **values = nullptr;
    std::vector<QByteArray> own;
    // Qt's platform plugin as the command line chooses it, which wins over the environment's.
    QString platformOption;
    char fallbackName[sizeof(programName)] = "VexaBenchmark";
    char *fallback[2] = { fallbackName, nullptr };
};

// What the program knows of its start, handed from one step to the next.
struct Start
{
    int firstArgument = 0;
    QString outputPath;
    QString logFolder;
    bool logFolderMoved = false;
    // The oldest logs, to go once the start has gone so far; a start that ends before removes
    // them as it ends.
    QStringList oldLogs;

    ~Start() { logfiles::removeLogs(oldLogs); }
};

QString ownName()
{
    return refusal::commandName();
}

// The lines name folders and quote the window's messages: no control code of theirs reaches
// the terminal raw.
void printLine(FILE *stream, const QString &text)
{
    standardoutput::write(stream, terminaltext::shown(text).toLocal8Bit() + '\n');
}

// Words to the standard output that were lost have not been said: the start tells so on the
// error stream and fails. A run's result counts as unsaved, as with a result file that could not
// be written; --help, --version and --history end with 1.
int checkedOutput(int code, bool run)
{
    QString why;
    if (!standardoutput::lost(&why))
        return code;
    const QString text
        = ownName() + QStringLiteral(": the standard output could not be written: ") + why;
    if (google::IsGoogleLoggingInitialized())
        LOG(WARNING) << text.toStdString();
    printLine(stderr, text);
    if (code != 0)
        return code;
    return run ? RenderTest::unsavedResultsExitCode : 1;
}

bool flagSet(const char *name)
{
    std::string value;
    return gflags::GetCommandLineOption(name, &value) && value == "true";
}

// The flags defined in the program's own folder, for --help; the logging library registers
// its own flags with the same library.
QList<startup::FlagHelp> ownFlags()
{
    std::vector<gflags::CommandLineFlagInfo> all;
    gflags::GetAllFlags(&all);
    QList<startup::FlagHelp> flags;
    const QString thisFolder = QString::fromLatin1(__FILE__).section(QLatin1Char('/'), 0, -2);
    for (const gflags::CommandLineFlagInfo &flag : all) {
        const QString name = QString::fromStdString(flag.name);
        if (name == QLatin1String("h")
            || QString::fromStdString(flag.filename).section(QLatin1Char('/'), 0, -2) != thisFolder)
            continue;
        QString value;
        for (const auto &form : flagValueForms) {
            if (name == QLatin1String(form.first))
                value = QLatin1String(form.second);
        }
        flags.append({ name, QString::fromStdString(flag.type),
            QString::fromStdString(flag.description), value });
    }
    std::sort(flags.begin(), flags.end(),
        [](const startup::FlagHelp &a, const startup::FlagHelp &b) { return a.name < b.name; });
    return flags;
}

// Reads the flags before anything else starts, so that a wrong flag, --help and --version
// behave alike with and without a display. Returns the exit code when the start ends here; a
// wrong flag or value ends it inside the flag library, with its message and exit code 1.
std::optional<int> readFlags(Arguments &arguments, Start &start)
{
    // The flag library rearranges the arguments it reads; the program's own stay as they were.
    std::vector<QByteArray> bytes = arguments.own;
    // What the flag library would refuse with its own words is refused in the program's.
    QStringList own;
    for (size_t i = 1; i < bytes.size(); ++i)
        own.append(QString::fromLocal8Bit(bytes.at(i)));
    const QString problem = flagcheck::problem(own, flagcheck::libraryFlags());
    if (!problem.isEmpty()) {
        refusal::say(problem);
        return 1;
    }
    std::vector<char *> pointers;
    for (QByteArray &argument : bytes)
        pointers.push_back(argument.data());
    pointers.push_back(nullptr);
    int count = int(bytes.size());
    char **values = pointers.data();
    start.firstArgument = gflags::ParseCommandLineNonHelpFlags(&count, &values, false);

    if (FLAGS_h || flagSet("help")) {
        standardoutput::write(stdout, startup::helpText(ownName(), ownFlags()).toLocal8Bit());
        return 0;
    }
    if (flagSet("version")) {
        printLine(stdout, startup::versionText());
        return 0;
    }
    // The flag library's other help flags (--helpfull and its kind) list every flag it knows.
    gflags::HandleCommandLineHelpFlags();
    // The program takes flags only: a word beside them is a mistake, not something to ignore.
    if (start.firstArgument < count) {
        refusal::say(QStringLiteral("'%1' is not a flag")
                         .arg(QString::fromLocal8Bit(values[start.firstArgument])));
        return 1;
    }
    const QString refused = runflags::valueRefusal();
    if (!refused.isEmpty()) {
        refusal::say(refused);
        return 1;
    }
    return std::nullopt;
}

void enterProgramFolder(const Arguments &arguments, Start &start)
{
    // A relative output folder means the folder the user started the program in.
    start.outputPath = startup::outputPathFrom(
        QString::fromLocal8Bit(FLAGS_outputPath.c_str()), QDir::currentPath());
    // The folder of the path the program is started by, a link's own folder where it is started
    // through a link: the scene archive, 7-Zip and the network module are looked for there, as
    // the log is written there. A bare name found on the search path leaves both where they were.
    if (QDir::setCurrent(startup::programFolder(arguments.program())))
        RenderTest::setProgramFolder(QDir::currentPath());
}

// --history only reads: it leaves no log file, and the logging library writes nothing on the
// terminal either.
void startWithoutLog(const Arguments &arguments)
{
    google::InitGoogleLogging(arguments.values[0]);
    for (const google::LogSeverity severity :
        { google::GLOG_INFO, google::GLOG_WARNING, google::GLOG_ERROR, google::GLOG_FATAL })
        google::SetLogDestination(severity, "");
    FLAGS_logtostderr = false;
    FLAGS_stderrthreshold = google::GLOG_FATAL;
    FLAGS_minloglevel = google::GLOG_FATAL;
}

// The log goes into the program's folder, or, where that cannot be written (an installed copy),
// into the user's state folder, which is the usual place and needs no word on the terminal. Only
// the newest logs of each kind are kept.
void startLogging(const Arguments &arguments, Start &start)
{
    if (runflags::historyRequested()) {
        startWithoutLog(arguments);
        return;
    }
    start.logFolder = QStringLiteral("./logs");
    QString noLog;
    if (!logfiles::folderTakesFiles(start.logFolder)) {
        const QString userFolder = settings::userLogDir();
        if (!userFolder.isEmpty() && logfiles::folderTakesFiles(userFolder)) {
            start.logFolder = userFolder;
            start.logFolderMoved = true;
        } else {
            noLog = userFolder.isEmpty()
                ? QStringLiteral("$XDG_STATE_HOME/VexaBenchmark/logs: ")
                    + platform::noBaseFolder("XDG_STATE_HOME")
                : QDir::toNativeSeparators(userFolder) + QStringLiteral(" cannot be written");
        }
    }
    // Removed beside the application object's making (see EarlyWork), listed before the logging
    // library makes this start's log.
    start.oldLogs = logfiles::oldLogs(
        start.logFolder, QString::fromLatin1(logBaseName), logfiles::keptPerKind - 1);

    if (!noLog.isEmpty())
        printLine(stderr,
            QStringLiteral("VexaBenchmark: the program folder cannot be written, nor ") + noLog
                + QStringLiteral("; no log is kept"));

    google::InitGoogleLogging(arguments.values[0]);
    // The logging library names a file by the second and the process number, which starts in
    // fresh PID namespaces (containers) share; it never opens a file that is there already, and
    // such a start would keep no log. A random end makes every start's name its own, the moved
    // log's too.
    google::SetLogFilenameExtension(
        QStringLiteral(".%1")
            .arg(QRandomGenerator::system()->generate(), 8, 16, QLatin1Char('0'))
            .toLatin1()
            .constData());
    // With no folder for it, the logging library is not sent looking for one.
    google::SetLogDestination(google::GLOG_INFO,
        noLog.isEmpty()
            ? QFile::encodeName(start.logFolder + QLatin1Char('/') + QLatin1String(logBaseName))
                  .constData()
            : "");
    // Every line of every severity is in the INFO file already; no second file per start.
    google::SetLogDestination(google::GLOG_WARNING, "");
    google::SetLogDestination(google::GLOG_ERROR, "");
    google::SetLogDestination(google::GLOG_FATAL, "");
    FLAGS_logbufsecs = 0;
    FLAGS_max_log_size = 10;
    FLAGS_stop_logging_if_full_disk = true;
    FLAGS_minloglevel = 0;

    LOG(WARNING) << "VexaPerfTool beg";
    if (arguments.missing) {
        LOG(INFO) << "argv null:";
    } else {
        for (size_t i = 0; i < arguments.own.size(); ++i)
            LOG(INFO) << i << " argv: " << arguments.own.at(i).constData();
    }
    LOG(INFO) << "parse command line:" << start.firstArgument;
    LOG(INFO) << "silence: " << FLAGS_silence;
    LOG(INFO) << "outputPath: " << FLAGS_outputPath;

    if (start.logFolderMoved)
        LOG(INFO) << "the program folder cannot be written; the log is in "
                  << start.logFolder.toStdString();
}

// A headless run would end after a render of many minutes without its file: say it now.
std::optional<int> checkOutputFolder(const Start &start)
{
    if (!FLAGS_silence || start.outputPath.isEmpty() || start.outputPath == QLatin1String("."))
        return std::nullopt;
    const QString problem = startup::outputFolderProblem(start.outputPath);
    if (problem.isEmpty())
        return std::nullopt;
    const QString text = QStringLiteral("the output folder ")
        + QDir::toNativeSeparators(start.outputPath) + QLatin1Char(' ') + problem;
    LOG(INFO) << text.toStdString();
    refusal::say(text);
    return 1;
}

// A headless run also works on a machine without any screen; the window cannot.
std::optional<int> chooseWindowSystem(const Arguments &arguments)
{
    const QByteArray platformName = arguments.platformOption.isEmpty()
        ? qgetenv("QT_QPA_PLATFORM")
        : arguments.platformOption.toLocal8Bit();
    if (!platformName.isEmpty() && !platformName.startsWith("xcb")
        && !platformName.startsWith("wayland"))
        return std::nullopt;
    if (const std::optional<QByteArray> openable
        = platform::openablePlatform(arguments.platformOption)) {
        if (!openable->isEmpty()) {
            LOG(INFO) << "window system: " << openable->constData();
            qputenv("QT_QPA_PLATFORM", *openable);
        }
        return std::nullopt;
    }
    if (FLAGS_silence) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return std::nullopt;
    }
    const QString display = qEnvironmentVariable("DISPLAY");
    const QString text = ownName() + QStringLiteral(": no display can be reached")
        + (display.isEmpty() ? QStringLiteral(" (DISPLAY is not set)")
                             : QStringLiteral(" at DISPLAY=") + display)
        + QStringLiteral("; the benchmark window needs one. --silence runs without it.");
    LOG(INFO) << text.toStdString();
    printLine(stderr, text);
    return 1;
}

// Qt ends the program with an abort when none of the platform plugins it tries opens: the start
// says so in a line of its own and ends with 1 instead.
QtMessageHandler qtMessages = nullptr;
QByteArray platformTried;

void endWhenNoPlatformOpens(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        qtMessages(type, context, text);
        return;
    }
    const QString line = ownName() + QStringLiteral(": no window system could be opened (Qt's ")
        + (platformTried.isEmpty() ? QStringLiteral("own platform plugin")
                                   : QStringLiteral("platform plugin \"")
                    + QString::fromLocal8Bit(platformTried) + QLatin1Char('"'))
        + QLatin1Char(')');
    LOG(WARNING) << line.toStdString();
    printLine(stderr, line);
    std::_Exit(1);
}

// Names the program as desktops show it: the window class that the desktop entry's
// StartupWMClass names.
void nameTheProgram()
{
    QCoreApplication::setApplicationName(QString::fromLatin1(programName));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopEntryName));
}

// The task bar's icon for the program's windows, given just before the first of them shows, so
// that it is read in the meantime.
class ProgramIcon
{
public:
    explicit ProgramIcon(startupwork::Pictures &pictures)
        : pictures(pictures)
    { }

    void give()
    {
        if (given)
            return;
        given = true;
        // Kept in the form the window system takes: converted to Qt's premultiplied form and back
        // for it, a picture of the icon's size starts Qt's pool of threads on the main thread.
        QApplication::setWindowIcon(
            QIcon(QPixmap::fromImage(pictures.icon(), Qt::NoFormatConversion)));
    }

private:
    startupwork::Pictures &pictures;
    bool given = false;
};

void quietQt()
{
    QLoggingCategory *qtMessages = QLoggingCategory::defaultCategory();
    qtMessages->setEnabled(QtDebugMsg, false);
    qtMessages->setEnabled(QtWarningMsg, false);
    qtMessages->setEnabled(QtCriticalMsg, false);
}

// The user accepted the terms, but the store that remembers it cannot be written (a read-only
// folder, a store that cannot be read): the run goes on, and the user learns why the terms will
// be asked again.
void sayTermsNotRemembered(const QString &store)
{
    const QString text = QObject::tr("Your acceptance of the terms could not be remembered: the "
                                     "registry store %1 cannot be written. The terms will be "
                                     "shown again at the next start.")
                             .arg(QDir::toNativeSeparators(store));
    LOG(WARNING) << "the acceptance of the terms could not be written to " << store.toStdString();
    if (!startup::platformHasScreen(QGuiApplication::platformName())) {
        printLine(stderr, text);
        return;
    }
    QMessageBox box(QMessageBox::Warning, QObject::tr("Warning"), text, QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

// False when the user declined the terms.
bool settleTerms(ProgramIcon &icon)
{
    const auto agreement = platform::openRegistryKey(QString::fromLatin1(agreementKey));
    const QString accepted = QString::fromLatin1(agreementValue);
    if (FLAGS_silence) {
        platform::setRegistryValue(*agreement, accepted, true);
        agreement->sync();
        return true;
    }
    if (!platform::registryContains(*agreement, accepted)) {
        platform::setRegistryValue(*agreement, accepted, false);
        agreement->sync();
    }
    if (platform::registryValue(*agreement, accepted).toBool())
        return true;
    bool agreed = false;
    {
        icon.give();
        EULA terms;
        agreed = terms.exec() == QDialog::Accepted;
    }
    if (!agreed)
        return false;
    platform::setRegistryValue(*agreement, accepted, true);
    agreement->sync();
    if (agreement->status() != QSettings::NoError)
        sayTermsNotRemembered(agreement->fileName());
    return true;
}

// A running benchmark window stays on top of other windows and would hide a box about it: the
// box stands in the same layer, shown after the window and so above it, in the screen's middle.
void standAboveBenchmarkWindows(QMessageBox &box)
{
    box.setWindowFlag(Qt::WindowStaysOnTopHint);
}

// Without a guard a second start could end the first one's render: the start is refused and
// says why, in a box where a screen shows one, else on the error stream.
void refuseWithoutGuard(const QString &problem, ProgramIcon &icon)
{
    LOG(WARNING) << "no single-instance guard: " << problem.toStdString();
    const QString text
        = QObject::tr("VexaBenchmark cannot make sure that it runs only once: %1").arg(problem);
    if (startup::platformHasScreen(QGuiApplication::platformName())) {
        icon.give();
        QMessageBox box(QMessageBox::Warning, QObject::tr("Warning"), text, QMessageBox::Ok);
        standAboveBenchmarkWindows(box);
        box.exec();
    } else {
        printLine(stderr, text);
    }
}

// The user's guard, or the one in the folder a setting names.
platform::InstanceGuard::Outcome takeInstanceGuard(
    platform::InstanceGuard &instanceGuard, QString *problem)
{
    const QString folder = settings::instanceDir();
    if (folder.isEmpty())
        return instanceGuard.acquireNamed(
            platform::userGuardName(), platform::userRuntimeFolder(), problem);
    return instanceGuard.acquire(folder, problem);
}

// False when another instance holds the guard, or when none can be had (then the exit code is
// 1); the user has been told.
bool holdInstanceGuard(platform::InstanceGuard &instanceGuard, ProgramIcon &icon, int *refusedCode)
{
    QString problem;
    const auto outcome = takeInstanceGuard(instanceGuard, &problem);
    if (outcome == platform::InstanceGuard::Outcome::Taken) {
        LOG(INFO) << "single-instance guard: " << instanceGuard.place().toStdString();
        if (!instanceGuard.note().isEmpty())
            LOG(WARNING) << "single-instance guard without its name: "
                         << instanceGuard.note().toStdString();
    }
    if (outcome == platform::InstanceGuard::Outcome::Unavailable) {
        refuseWithoutGuard(problem, icon);
        *refusedCode = 1;
        return false;
    }
    if (outcome == platform::InstanceGuard::Outcome::HeldElsewhere) {
        const QString running = QObject::tr("VexaBenchmark is already running");
        const bool hasScreen = startup::platformHasScreen(QGuiApplication::platformName());
        // Without a screen nobody could close the box, and the start would never end; whoever
        // started a headless run reads the error stream, on a desktop as well.
        if (!hasScreen || FLAGS_silence)
            printLine(stderr, running);
        if (hasScreen) {
            icon.give();
            QMessageBox box(
                QMessageBox::Information, QObject::tr("warning"), running, QMessageBox::Ok);
            box.setTextFormat(Qt::PlainText);
            box.setDefaultButton(QMessageBox::NoButton);
            standAboveBenchmarkWindows(box);
            box.exec();
        }
        return false;
    }
    return true;
}

// A headless start that could not run has not run: only a windowed one ends as the user's
// closing of the box.
int secondInstanceExitCode()
{
    const int code = RenderTest::exitCode();
    return code == 0 && FLAGS_silence ? 1 : code;
}

// The headless run, started at once with its console; returns the exit code, or nothing when
// the failed run's window stays open for the user to read and close.
std::optional<int> runHeadless(RenderTest &window)
{
    if (!platform::attachParentConsole()) {
        LOG(INFO) << "AttachConsole failed, create its own console, error: "
                  << platform::lastConsoleError();
        platform::allocConsole(QStringLiteral("VexaBenchmarkConsole"));
    }
    platform::reopenStandardOutputOnConsole();
    window.renderTestprocedure();
    if (startup::quitRequested())
        return RenderTest::exitCode();
    // The failure is said on the error stream, where whoever started the run reads it. Without a
    // screen there is no window to read or close: the program ends, so that an unattended run
    // never waits for ever; on a desktop the window stays open, showing the failure.
    printLine(stderr, window.statusText());
    if (!startup::platformHasScreen(QGuiApplication::platformName()))
        return 1;
    return std::nullopt;
}

} // namespace

// What a start answers before any window: --history at once. The flags of a headless run alone
// are said to be ignored by a windowed start, all alike, which then runs as it would without them.
std::optional<int> answerWithoutWindow()
{
    if (runflags::historyRequested())
        return runflags::printHistory();
    QStringList ignored;
    if (!FLAGS_silence && !gflags::GetCommandLineFlagInfoOrDie("outputPath").is_default)
        ignored << QCoreApplication::translate("RunFlags",
            "--outputPath is ignored: it names the folder of a headless run's result file "
            "(--silence).");
    ignored << runflags::runsIgnored(FLAGS_silence) << jsonflag::jsonIgnored(FLAGS_silence);
    for (const QString &note : qAsConst(ignored)) {
        if (!note.isEmpty()) {
            if (google::IsGoogleLoggingInitialized())
                LOG(WARNING) << note.toStdString();
            printLine(stderr, ownName() + QStringLiteral(": ") + note);
        }
    }
    return std::nullopt;
}

// The benchmark window with the run's options: shown with its icon and cover where a screen
// shows it, else following the run without drawing.
void showBenchmarkWindow(RenderTest &window, const Start &start, bool hasScreen, ProgramIcon &icon,
    startupwork::Pictures &pictures, AnimationPace &animationPace)
{
    window.setRunOptions(FLAGS_silence, start.outputPath.toUtf8());
    window.setRenderRuns(runflags::renderRuns(FLAGS_silence));
    window.setJsonOutput(FLAGS_silence && jsonflag::jsonRequested());
    if (!hasScreen) {
        window.showUnseen();
        return;
    }
    icon.give();
    // Drawn when it comes, if it comes after the window shows.
    pictures.whenCoverRead([shown = QPointer<RenderTest>(&window)](QImage cover) {
        if (shown)
            shown->setCover(std::move(cover));
    });
    // While the render runs, the time elapsed beside the status ticks every second: the bar
    // steps with it, which keeps a windowed render's drawing to one frame a second.
    QObject::connect(&window, &RenderTest::renderRunning, &animationPace,
        [&animationPace](bool running) { animationPace.setFrameInterval(running ? 1000 : 200); });
    window.show();
}

int main(int argc, char **argv)
{
    platform::prepareStandardStreams();
    // Read once, and not handed on to the programs the benchmark starts.
    ownName();
    qunsetenv("VEXA_COMMAND_NAME");
    if (argv)
        runflags::prepareArguments(argc, argv);
    Arguments arguments(argc, argv);
    Start start;
    if (const std::optional<int> end = readFlags(arguments, start))
        return checkedOutput(*end, false);
    // A script's run gives its result on standard output: no window opens for it on the desktop,
    // and a failure ends it, said on the error stream, as where there is no screen.
    if (FLAGS_silence && jsonflag::jsonRequested())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    startup::setInterfaceScale(arguments.platformOption);
    enterProgramFolder(arguments, start);
    startLogging(arguments, start);
    if (const std::optional<int> end = checkOutputFolder(start))
        return *end;
    if (const std::optional<int> end = chooseWindowSystem(arguments))
        return *end;
    // Before the application object exists, so that the window system's own notes stay out of
    // the console as well.
    quietQt();

    // The windows draw with Qt's raster engine alone. Without this, an X11 desktop loads its
    // OpenGL driver for the first window, which would make the window take twice as long to show.
    QCoreApplication::setAttribute(Qt::AA_ForceRasterWidgets);
    startupwork::EarlyWork early(std::move(start.oldLogs));
    start.oldLogs.clear();
    platformTried = arguments.platformOption.isEmpty() ? qgetenv("QT_QPA_PLATFORM")
                                                       : arguments.platformOption.toLocal8Bit();
    qtMessages = qInstallMessageHandler(endWhenNoPlatformOpens);
    QApplication app(arguments.count, arguments.values);
    qInstallMessageHandler(qtMessages);
    // Qt's font database, the first text or the application's end would otherwise load a
    // configuration of their own beside the one still being read.
    early.waitForFonts();
    const bool hasScreen = startup::platformHasScreen(QGuiApplication::platformName());
    nameTheProgram();
    // Five frames a second are enough for the busy bar, and leave the processor to the render;
    // where nobody can see the window, the bar stands still and nothing is drawn.
    AnimationPace animationPace(hasScreen ? 200 : 0);
    animationPace.install();
    platform::installFontSubstitutes();
    QApplication::setStyle(new ButtonTextStyle);
    QCoreApplication::addLibraryPath(QStringLiteral("./"));
    RenderTest::endOnTerminationRequests();

    QTranslator translator;
    if (!startup::installTranslations(app, translator))
        return 0;
    if (const std::optional<int> end = answerWithoutWindow())
        return checkedOutput(*end, false);
    // Past these checks a window shows: the terms, the box or the benchmark window.
    startupwork::Pictures pictures(hasScreen);
    ProgramIcon icon(pictures);
    // A request of the system to end the program while its terms or its box are shown ends it
    // with that request's code, as it does later.
    if (!settleTerms(icon))
        return RenderTest::exitCode();

    RenderTest *window = RenderTest::instance();
    platform::InstanceGuard instanceGuard;
    int refusedCode = 0;
    if (!holdInstanceGuard(instanceGuard, icon, &refusedCode))
        return refusedCode != 0 && !startup::quitRequested() ? refusedCode
                                                             : secondInstanceExitCode();
    showBenchmarkWindow(*window, start, hasScreen, icon, pictures, animationPace);

    if (FLAGS_silence) {
        if (const std::optional<int> end = runHeadless(*window))
            return checkedOutput(*end, true);
        return checkedOutput(app.exec(), true);
    }
    return app.exec();
}
