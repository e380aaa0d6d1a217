#include "platform/digestlibrary.h"

#include <windows.h>

namespace platform {

// The program folder holds libcrypto for the network module anyway.
void *digestCall(const char *name)
{
    static const HMODULE library = ::LoadLibraryW(L"libcrypto-3-x64.dll");
    return library ? reinterpret_cast<void *>(::GetProcAddress(library, name)) : nullptr;
}

} // namespace platform
