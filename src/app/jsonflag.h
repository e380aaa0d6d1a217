#pragma once

// The flag that gives a headless run's result to a script: standard output holds it as one JSON
// object, and every other line of the run goes to standard error.
namespace jsonflag {

bool jsonRequested();
// False, after saying why on the error stream, when --json was given for a windowed run.
bool jsonAccepted(bool silence);

} // namespace jsonflag
