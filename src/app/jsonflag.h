#pragma once

#include <QString>

// The flag that gives a headless run's result to a script: standard output holds it as one JSON
// object, and every other line of the run goes to standard error.
namespace jsonflag {

bool jsonRequested();
// Why --json is refused for a windowed run; empty when it is not.
QString jsonRefusal(bool silence);

} // namespace jsonflag
