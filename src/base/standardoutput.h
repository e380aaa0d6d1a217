#pragma once

#include <QByteArray>
#include <QString>

#include <cstdio>

// What the program writes to its standard output: a headless run's only result may be there, so
// a write that is lost is a failure, remembered until the program ends. A reader that has gone
// (a closed pipe) wanted no more, and takes nothing more.
namespace standardoutput {

// Writes the bytes to the stream and flushes it; for the standard output, remembers a loss. The
// error stream is written as it is, unchecked: it is where a loss is told.
void write(std::FILE *stream, const QByteArray &bytes);
// Flushes the standard output; true when something written to it was lost, with the system's
// reason. A gone reader is no loss.
bool lost(QString *why);

} // namespace standardoutput
