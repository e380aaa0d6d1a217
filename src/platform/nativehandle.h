#pragma once

#include <QtGlobal>

namespace platform {

// The system's own handle of an open file, as a number: a file descriptor on Linux, a HANDLE on
// Windows. Only the platform layer looks inside it.
using NativeHandle = qintptr;
// No file: -1 is both an invalid descriptor and Windows' INVALID_HANDLE_VALUE.
constexpr NativeHandle noNativeHandle = -1;

} // namespace platform
