/*
 * Rewrites the raw arguments into forms gflags accepts, then answers from the parsed flags what to
 * refuse, print or repeat. prepareArguments() has to run before parsing, and the other functions
 * read the flag values after it. An empty --history value means that no history was asked for.
 */
#include "app/runflags.h"

#include "base/standardoutput.h"
#include "base/terminaltext.h"
#include "platform/userfolder.h"
#include "run/runhistory.h"
#include "run/runsummary.h"

#include <gflags/gflags.h>

#include <QCoreApplication>
#include <QDir>

#include <cstdio>
#include <cstring>

namespace {

const char tableForm[] = "table";
const char jsonForm[] = "json";

// The history holds what the renderer and the machine said: never handed to a terminal raw.
void print(FILE *stream, const QString &text)
{
    standardoutput::write(stream, terminaltext::shown(text).toUtf8());
}

} // namespace

// The 10 here and the 20 below are plain text; the code applies runsummary::maxRuns and
// runhistory::shownRuns, so change them together.
DEFINE_int32(runs, 1,
    "headless mode: render the scene this many times (1 to 10) after unpacking and checking it "
    "once, then sum up the renders' spread");
DEFINE_string(history, "",
    "print the last 20 runs of the local history and end: --history as a table, --history=json "
    "as a JSON array");

namespace runflags {

void prepareArguments(int argc, char **argv)
{
    // Static because argv keeps pointing at these buffers after the function returns.
    static char bareHistory[] = "--history=table";
    static char version[] = "--version";
    bool history = false;
    for (int i = 1; i < argc; ++i) {
        // The flag library stops reading flags at "--".
        if (std::strcmp(argv[i], "--") == 0)
            break;
        if (std::strcmp(argv[i], "-V") == 0)
            argv[i] = version;
        // Compares only the prefix, so --history=json counts too.
        if (std::strncmp(argv[i], "--history", 9) == 0 || std::strncmp(argv[i], "-history", 8) == 0)
            history = true;
        const bool bare
            = std::strcmp(argv[i], "--history") == 0 || std::strcmp(argv[i], "-history") == 0;
        // "--history json" keeps its value; before another flag or at the end the form is bare.
        if (bare && (i + 1 == argc || argv[i + 1][0] == '-'))
            argv[i] = bareHistory;
    }
    // Qt reads this variable when the application object is created, so it must be set earlier; a
    // platform the user already chose there stays.
    if (history && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

QString valueRefusal()
{
    if (FLAGS_runs < 1 || FLAGS_runs > runsummary::maxRuns)
        return QStringLiteral("--runs must be a whole number from 1 to %1")
            .arg(runsummary::maxRuns);
    if (!FLAGS_history.empty() && FLAGS_history != tableForm && FLAGS_history != jsonForm)
        return QStringLiteral("--history takes no value, or json");
    return QString();
}

bool historyRequested()
{
    return !FLAGS_history.empty();
}

int printHistory()
{
    const QString path = runhistory::historyPath(platform::userDataFolder());
    QVector<runhistory::Entry> entries;
    QString error;
    // Lets loading stop once the entries suffice for the rows shown; lastRows() below takes the
    // same limit.
    const auto enough = [](const QVector<runhistory::Entry> &read) {
        return runhistory::enoughForRows(read, runhistory::shownRuns);
    };
    if (!runhistory::loadUntil(path, enough, &entries, &error)) {
        print(stderr,
            QCoreApplication::translate("RunFlags", "The history %1 could not be read: %2")
                    .arg(QDir::toNativeSeparators(path), error)
                + QLatin1Char('\n'));
        return 1;
    }
    const QVector<runhistory::Row> rows = runhistory::lastRows(entries, runhistory::shownRuns);
    // Any value other than json prints the table, so valueRefusal() must have turned away a
    // mistyped form first.
    if (FLAGS_history == jsonForm)
        print(stdout, QString::fromUtf8(terminaltext::jsonEscaped(runhistory::jsonText(rows))));
    else
        print(stdout, runhistory::tableText(rows, QDir::toNativeSeparators(path)));
    return 0;
}

QString runsIgnored(bool silence)
{
    // is_default is false once the flag was set explicitly, so a windowed start with --runs=1
    // still gets the notice.
    if (silence || gflags::GetCommandLineFlagInfoOrDie("runs").is_default)
        return QString();
    return QCoreApplication::translate(
        "RunFlags", "--runs is ignored: it repeats the render of a headless run only (--silence).");
}

int renderRuns(bool silence)
{
    return silence ? FLAGS_runs : 1;
}

} // namespace runflags
