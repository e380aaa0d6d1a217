#pragma once

#include <QString>

// The flag that gives a headless run's result to a script: standard output holds it as one JSON
// object, and every other line of the run goes to standard error.
namespace jsonflag {

// Whether a headless run prints its result as JSON: --json with --silence.
bool jsonRequested();
// What a windowed start given --json is told: the flag is ignored; empty when it was not given.
QString jsonIgnored(bool silence);

} // namespace jsonflag
