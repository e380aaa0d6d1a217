// Placeholder until the console lands.
#include "console.h"

namespace platform {
bool attachParentConsole() { return true; }
unsigned long lastConsoleError() { return 0; }
void allocConsole(const QString &) {}
void reopenStandardOutputOnConsole() {}
void freeConsole() {}
} // namespace platform
