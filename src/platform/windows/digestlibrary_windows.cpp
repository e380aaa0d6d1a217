#include "platform/digestlibrary.h"

#include <type_traits>

#include <windows.h>

namespace platform {

namespace {

// The program folder holds libcrypto for the network module anyway.
DigestLibrary load()
{
    DigestLibrary calls;
    HMODULE library = ::LoadLibraryW(L"libcrypto-3-x64.dll");
    if (!library)
        return calls;
    const auto take = [library](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
            reinterpret_cast<void *>(::GetProcAddress(library, name)));
        return function != nullptr;
    };
    if (!(take(calls.newContext, "EVP_MD_CTX_new") && take(calls.freeContext, "EVP_MD_CTX_free")
            && take(calls.sha256, "EVP_sha256") && take(calls.init, "EVP_DigestInit_ex")
            && take(calls.update, "EVP_DigestUpdate") && take(calls.final, "EVP_DigestFinal_ex")))
        calls = DigestLibrary();
    return calls;
}

} // namespace

const DigestLibrary &digestLibrary()
{
    static const DigestLibrary loaded = load();
    return loaded;
}

} // namespace platform
