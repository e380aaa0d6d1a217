#pragma once

#include <QString>

namespace rendererprocess {

// Whether a running program's image name is the renderer's or its launcher's: as this system
// names them, or under their Windows names, in any letter case and only as whole names.
bool isRendererImageName(const QString &imageName);

} // namespace rendererprocess
