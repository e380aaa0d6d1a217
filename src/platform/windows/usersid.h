#pragma once

#include <QString>

#include <windows.h>

namespace platform {

// The current user's security identifier ("S-1-5-21-..."), which names the user whatever the
// user's name; empty when the system does not tell.
QString currentUserSid();
// A security identifier in its text form; empty for none.
QString sidText(PSID sid);
// The current user's name, for folders named after the user.
QString currentUserName();

} // namespace platform
