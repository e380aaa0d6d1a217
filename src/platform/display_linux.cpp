// Placeholder until the display lands.
#include "display.h"

namespace platform {
void setProcessDpiAware() {}
void logicalDpi(int &horizontal, int &vertical) { horizontal = vertical = 96; }
bool displayReachable() { return false; }
} // namespace platform
