#include "platform/executables.h"

namespace platform {

// The names are Windows' own.
QString executableName(const QString &windowsName)
{
    return windowsName;
}

// Windows' tools are there to be asked; one that is missing fails to start, as it would for the
// user.
bool windowsProgramAvailable(const QString &)
{
    return true;
}

} // namespace platform
