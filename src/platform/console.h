#pragma once

#include <QString>

// The console of the headless mode.
namespace platform {

// First thing in the program: notes how the standard streams were handed over and keeps a
// closed one from being taken by the next file the program opens (its log), so that printed
// lines never land in a file.
void prepareStandardStreams();
// Attaches to the console of the parent process; false when there is none to attach to.
bool attachParentConsole();
// The system's error code of the last failed console call.
unsigned long lastConsoleError();
// Creates a console of the process's own and gives it a title.
void allocConsole(const QString &title);
// Points the standard output stream at the console.
void reopenStandardOutputOnConsole();
void freeConsole();
// Whether the standard error stream is a terminal, where a line may be rewritten in place.
bool standardErrorIsTerminal();
// How many columns wide the terminal on the standard error stream is now; 0 where it is no
// terminal or does not say.
int standardErrorColumns();
// A descriptor that becomes readable when the terminal on the standard error stream was resized,
// for an event loop to watch, so that a line fitted to its width is fitted again at once; -1
// where no such notice is given (a console that reflows its lines itself).
int terminalResizedNotice();
// Takes the notices given so far, so that the descriptor waits for the next resize.
void takeTerminalResizedNotices();

} // namespace platform
