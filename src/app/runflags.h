#pragma once

#include <QString>

// The flags that repeat a headless render and read the local history of runs.
namespace runflags {

// Before the flag library reads the command line. The flag library wants a value for --history,
// so its bare form becomes --history=table; -V becomes --version. Reading the history shows no
// window, so Qt's offscreen platform is chosen for it, and it works without a screen.
void prepareArguments(int argc, char **argv);

// After the flag library read them: one line saying what is wrong with the values of --runs or
// --history, or nothing.
QString valueRefusal();

// Whether --history asked for the history instead of a run.
bool historyRequested();
// Prints the last runs of the history as --history asked, and gives the program's exit code.
int printHistory();

// What a windowed start given --runs is told: the flag is ignored; empty when it was not given.
QString runsIgnored(bool silence);
// The renders of the run: --runs for a headless run, one for a windowed one.
int renderRuns(bool silence);

} // namespace runflags
