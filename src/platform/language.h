#pragma once

// The user's default language as a Windows language identifier (0x0804 for Chinese in the
// People's Republic, 0x0409 for English in the United States, ...).
namespace platform {

unsigned short userDefaultLanguageId();

} // namespace platform
