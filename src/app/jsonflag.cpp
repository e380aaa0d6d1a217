/*
 * Defines the --json switch and answers, for the rest of the program, whether it was given and
 * what a windowed start says about it.
 */
#include "app/jsonflag.h"

#include <gflags/gflags.h>

#include <QCoreApplication>

DEFINE_bool(json, false,
    "headless mode: print the result to standard output as one JSON object, the record's fields "
    "with the times in milliseconds, the run conditions and the result file; with --runs, every "
    "render and the summary. Every other line goes to standard error");

namespace jsonflag {

bool jsonRequested()
{
    // Reports the switch alone; the caller checks for --silence itself.
    return FLAGS_json;
}

QString jsonIgnored(bool silence)
{
    if (silence || !FLAGS_json)
        return QString();
    return QCoreApplication::translate(
        "JsonFlag", "--json is ignored: it prints the result of a headless run only (--silence).");
}

} // namespace jsonflag
