#pragma once

#include <QString>

namespace programversion {

// The program's version as it prints and records it, "1.0.0.0076": the fourth part in four
// digits. It is defined in a source the build writes from the project's version, so that a
// new version rebuilds that source alone and what links it.
QString versionText();

} // namespace programversion
