#pragma once

// Screen readers take the program's frameless windows for what they are, windows of their own
// ("VexaBenchmark, frame"), not for a plain area inside one. Each window asks for it when it is
// made; the first asking installs it for all.
namespace windowaccessible {

void announceWindows();

} // namespace windowaccessible
