// Placeholder until the user language lands.
#include "language.h"

namespace platform {
unsigned short userDefaultLanguageId() { return 0x0409; }
} // namespace platform
