#include "platform/displayadapters.h"

namespace platform {

// On Windows the registry's display-adapter keys are the system's own and describe the cards
// themselves; the host is not asked again.
QVector<DisplayAdapter> displayAdapters()
{
    return {};
}

// Nothing is described here to keep.
CardSurvey::CardSurvey() = default;
CardSurvey::~CardSurvey() = default;

// Windows counts the memory in use through its performance counters, which the probe asks
// through PowerShell.
bool videoMemoryInUse(const QString &, quint64 &)
{
    return false;
}

bool videoMemoryInUse(const QString &, const QString &, quint64 &)
{
    return false;
}

} // namespace platform
