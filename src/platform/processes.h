#pragma once

#include <QStringList>

namespace platform {

// The executable image names (file names, no folder) of the processes running on the host.
// Processes that vanish while the list is walked, or cannot be read, are passed over.
QStringList runningImageNames();

// Forcibly ends the current user's processes with one of these image names. Started and not
// waited for, as a detached "taskkill /F /IM ..." would be.
void killByImageNames(const QStringList &imageNames);

} // namespace platform
