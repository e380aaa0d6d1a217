// Placeholder until the process list lands.
#include "processes.h"

namespace platform {
QStringList runningImageNames() { return {}; }
void killByImageNames(const QStringList &) {}
} // namespace platform
