#pragma once

#include <QString>

// How the program refuses a command line: one line "<command>: why", then one that points to
// the help, on the error stream.
namespace refusal {

// The name the program calls itself by: the installed command's, else its own.
QString commandName();

// The two lines, each ending in a line feed.
QString text(const QString &why);
// Says them on the error stream, with no control code of the reason reaching a terminal raw.
void say(const QString &why);

} // namespace refusal
