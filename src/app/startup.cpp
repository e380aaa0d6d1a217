#include "app/startup.h"

#include "base/textcut.h"
#include "platform/display.h"
#include "platform/language.h"
#include "run/programversion.h"

#include <glog/logging.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTimer>
#include <QTranslator>

#include <algorithm>
#include <utility>

namespace {

// Qt's options that take the next argument as their value, and those that stand alone: the
// application object's own, the GUI's, and the X11 plugin's. Qt reads each with one dash or two.
const char *const qtOptionsWithValue[] = { "platform", "platformpluginpath", "platformtheme",
    "plugin", "qwindowgeometry", "geometry", "qwindowtitle", "title", "qwindowicon", "icon",
    "session", "style", "stylesheet", "display", "name", "visual", "qmljsdebugger" };
const char *const qtOptionsAlone[]
    = { "reverse", "testability", "widgetcount", "nograb", "dograb", "sync" };
// Of those with a value, the ones that also take it after an equals sign.
const char *const qtOptionsWithEquals[] = { "style", "stylesheet", "qmljsdebugger" };

// The array's length is deduced, so a name can be added to a table without changing a count. The
// match is exact and case-sensitive.
template <size_t n> bool listed(const char *const (&names)[n], const QString &name)
{
    return std::any_of(std::begin(names), std::end(names),
        [&name](const char *listedName) { return name == QLatin1String(listedName); });
}

// Every exit code the program can end with, in the order --help lists them; the table of exit
// codes in docs/usage.md says the same.
const std::pair<const char *, const char *> exitCodes[] = {
    { "0",
        "the window was closed, a headless run finished, the terms were declined, a windowed "
        "start found another instance running, the Chinese translation could not be loaded, "
        "--help, --version or --history was asked for, or standard output's reader went away" },
    { "1",
        "a flag or its value is wrong, the history cannot be read, no display can be reached "
        "for the window, no "
        "window system could be opened, the output folder cannot take the result file, the "
        "program cannot make sure that it runs only once, a headless start found another "
        "instance running, --help, --version or --history could not write to standard output, "
        "or a headless run failed where no window can show why" },
    { "2",
        "a headless run printed its results but could not save its result file or summary, or "
        "could not write them to standard output" },
    { "128+N",
        "the program was asked to end by signal N during its run (129 SIGHUP, 130 SIGINT, 143 "
        "SIGTERM); the launcher and the renderer it started were ended first" },
};

constexpr int helpWidth = 79;

// Words of the text after the indent, wrapped at the help's width; the first line follows
// whatever stands before it on the line.
QString wrapped(const QString &text, int indent, int firstColumn)
{
    // column is where the next character will land. At the start of a line it is at most indent,
    // and the last branch pads up to it: with indent 9 and firstColumn 8, one space precedes the
    // first word. Beyond indent, a word needs a space or a new line before it.
    QString lines;
    int column = firstColumn;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        // The 1 is the space before the word, so a line may fill column 79 exactly. A word too
        // long for a line is not split; it gets a line of its own and runs over.
        if (column > indent && column + 1 + word.size() > helpWidth) {
            lines += QLatin1Char('\n') + QString(indent, QLatin1Char(' '));
            column = indent;
        } else if (column > indent) {
            lines += QLatin1Char(' ');
            ++column;
        } else {
            lines += QString(indent - column, QLatin1Char(' '));
            column = indent;
        }
        lines += word;
        column += word.size();
    }
    return lines;
}

// What follows the flag's name in the help: its value as the flag states it, else a word for
// its type ("=N", "=TEXT"), nothing for a switch.
QString valueForm(const startup::FlagHelp &flag)
{
    // A stated form wins over the type: history is a string flag, yet shows as --history[=json]
    // and not as --history=TEXT.
    if (!flag.value.isEmpty())
        return flag.value;
    if (flag.type == QLatin1String("bool"))
        return QString();
    if (flag.type == QLatin1String("string"))
        return QStringLiteral("=TEXT");
    if (flag.type == QLatin1String("double"))
        return QStringLiteral("=NUMBER");
    // The flag library's remaining types are whole numbers.
    return QStringLiteral("=N");
}

QString flagForm(const startup::FlagHelp &flag)
{
    return QStringLiteral("--") + flag.name + valueForm(flag);
}

} // namespace

namespace startup {

QList<int> ownArgumentPositions(const QStringList &arguments)
{
    // Positions are returned instead of texts so that the caller can pick the original bytes. For
    // "prog -platform offscreen --silence" the result is 0 and 3: the option at 1 also takes 2
    // with it.
    QList<int> kept;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (i == 0 || !argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-")) {
            kept.append(i);
            continue;
        }
        const QString option = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const int equals = option.indexOf(QLatin1Char('='));
        // "--style=fusion" is dropped here, while "--platform=xcb" matches no table and stays for
        // the flag library.
        if (equals > 0 && listed(qtOptionsWithEquals, option.left(equals)))
            continue;
        if (listed(qtOptionsAlone, option))
            continue;
        // Qt leaves an option without its value where it is, and so the flag library sees it.
        if (listed(qtOptionsWithValue, option) && option != QLatin1String("qmljsdebugger")
            && i + 1 < arguments.size()) {
            ++i;
            continue;
        }
        kept.append(i);
    }
    return kept;
}

QStringList withoutQtOptions(const QStringList &arguments)
{
    QStringList kept;
    for (const int position : ownArgumentPositions(arguments))
        kept.append(arguments.at(position));
    return kept;
}

QString helpText(const QString &programName, const QList<FlagHelp> &flags)
{
    QString usage = QStringLiteral("Usage: ") + programName;
    for (const FlagHelp &flag : flags)
        usage += QStringLiteral(" [") + flagForm(flag) + QLatin1Char(']');

    const QString usageStart = QStringLiteral("Usage: ");
    QString text = usageStart
        + wrapped(usage.mid(usageStart.size()), usageStart.size(), usageStart.size())
        + QLatin1String("\n\n");
    text += wrapped(QStringLiteral(
                        "Measures how fast this machine renders a preset scene with Vexa Render. "
                        "Without flags it opens the benchmark window. With --silence it runs at "
                        "once, prints the results and, with --outputPath, writes them to a file in "
                        "that folder: a relative folder is taken from where the program was "
                        "started, \".\" means the renderer's folder."),
                0, 0)
        + QLatin1String("\n\nFlags:\n");

    QList<std::pair<QString, QString>> rows;
    for (const FlagHelp &flag : flags)
        rows.append({ flagForm(flag), flag.description });
    rows.append({ QStringLiteral("-h, --help"), QStringLiteral("show this help and exit") });
    rows.append({ QStringLiteral("-V, --version"), QStringLiteral("show the version and exit") });
    int formWidth = 0;
    for (const auto &row : rows)
        formWidth = std::max(formWidth, int(row.first.size()));
    const int indent = std::min(2 + formWidth + 2, 30);
    for (const auto &row : rows) {
        const int column = 2 + int(row.first.size());
        text += QStringLiteral("  ") + row.first
            + (column + 2 > indent ? QLatin1Char('\n') + QString(indent, QLatin1Char(' '))
                        + wrapped(row.second, indent, indent).mid(indent)
                                   : wrapped(row.second, indent, column))
            + QLatin1Char('\n');
    }

    text += QLatin1String("\nExit status:\n");
    for (const auto &code : exitCodes) {
        const QString label = QString::fromLatin1(code.first).leftJustified(6);
        text += QStringLiteral("  ") + label
            + wrapped(QString::fromLatin1(code.second), 9, 2 + int(label.size()))
            + QLatin1Char('\n');
    }
    return text;
}

QString versionText()
{
    return QStringLiteral("VexaBenchmark ") + programversion::versionText();
}

QString scaleFactorText(int horizontalDpi, int verticalDpi)
{
    const float sum = float(horizontalDpi) + float(verticalDpi);
    // The mean of both directions loses its fraction before the division: 120 and 144 give 132 and
    // the text "1.375", while 96 and 97 give 96 and "1".
    const int dpi = int(sum * 0.5f);
    return QString::number(dpi / 96.0, 'g', 6);
}

bool userChoseScale()
{
    for (const char *variable :
        { "QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR" }) {
        if (!qEnvironmentVariableIsEmpty(variable))
            return true;
    }
    return false;
}

void setInterfaceScale(const QString &platformOption)
{
    platform::setProcessDpiAware();
    // A second factor of the program's would multiply the user's own.
    if (!userChoseScale()) {
        int horizontalDpi = 0;
        int verticalDpi = 0;
        platform::logicalDpi(horizontalDpi, verticalDpi, platformOption);
        qputenv("QT_SCALE_FACTOR", scaleFactorText(horizontalDpi, verticalDpi).toLatin1());
    }
    if (qEnvironmentVariableIsEmpty("QT_FONT_DPI"))
        qputenv("QT_FONT_DPI", "96");
}

QString programFolder(const QString &argv0)
{
    QString path = argv0;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return textcut::folderOf(path);
}

QString outputPathFrom(const QString &outputPath, const QString &startFolder)
{
    QString path = outputPath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Empty and "." have meanings of their own for the caller and must not turn into the start
    // folder. Otherwise "out" started from /work becomes "/work/out".
    if (path.isEmpty() || path == QLatin1String(".") || !QDir::isRelativePath(path))
        return path;
    return QDir(startFolder).filePath(path);
}

QString outputFolderProblem(const QString &folder)
{
    // The text returned completes the caller's sentence "the output folder ... does not exist"; an
    // empty one means that files can be created there. The probe file is removed when it goes out
    // of scope.
    const QFileInfo info(folder);
    if (!info.exists())
        return QStringLiteral("does not exist");
    if (!info.isDir())
        return QStringLiteral("is not a folder");
    // Only trying tells: permissions, a file system mounted read-only and the folders of the
    // process table each refuse in their own way, and the superuser passes some of them.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".VexaBenchmark-XXXXXX")));
    if (!probe.open())
        return QStringLiteral("cannot be written");
    return QString();
}

bool usesChineseTranslation(unsigned short languageId)
{
    // The ids are compared whole: 0x7C04 ends in 04 like those listed, but gives false.
    switch (languageId) {
    case 0x0404:
    case 0x0804:
    case 0x0C04:
    case 0x1004:
    case 0x1404:
        return true;
    default:
        return false;
    }
}

QString qtLocaleName(const QString &localeName)
{
    const int end = localeName.indexOf(QRegularExpression(QStringLiteral("[.@]")));
    return end < 0 ? localeName : localeName.left(end);
}

bool installTranslations(QApplication &app, QTranslator &translator)
{
    // Formats, and the terms that follow Qt's locale, speak the language the texts speak.
    QLocale::setDefault(QLocale(qtLocaleName(platform::userLanguageName())));
    if (!usesChineseTranslation(platform::userDefaultLanguageId()))
        return true;
    if (!translator.load(QStringLiteral(":/ch_tr.qm"))) {
        LOG(INFO) << "Missing translation file ch_tr.qm";
        return false;
    }
    // Only the program's own texts: the terms tell the user to click "OK", so the standard
    // buttons keep the names Qt gives them.
    app.installTranslator(&translator);
    return true;
}

bool platformHasScreen(const QString &platformName)
{
    // Any other platform name, even an unknown one, counts as having a screen.
    return platformName != QLatin1String("offscreen") && platformName != QLatin1String("minimal");
}

bool quitRequested()
{
    // Once the application has been told to quit, a new event loop returns -1 at once. Otherwise
    // the zero timer ends the probe with 1, after events already waiting may have been handled.
    // Ask before the application's own exec, which forgets an earlier request.
    QEventLoop probe;
    QTimer::singleShot(0, &probe, [&probe] { probe.exit(1); });
    return probe.exec() == -1;
}

} // namespace startup
