#include "app/jsonflag.h"

#include <gflags/gflags.h>

#include <QCoreApplication>

#include <cstdio>

DEFINE_bool(json, false,
    "headless mode: print the result to standard output as one JSON object, the record's fields "
    "with the times in milliseconds, the run conditions and the result file; with --runs, every "
    "render and the summary. Every other line goes to standard error");

namespace jsonflag {

bool jsonRequested()
{
    return FLAGS_json;
}

bool jsonAccepted(bool silence)
{
    if (silence || !FLAGS_json)
        return true;
    const QByteArray text
        = QCoreApplication::translate("JsonFlag",
              "--json prints the result of a headless run only: start it with --silence.")
              .toUtf8()
        + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    std::fflush(stderr);
    return false;
}

} // namespace jsonflag
