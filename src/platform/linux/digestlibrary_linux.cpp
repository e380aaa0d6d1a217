#include "platform/digestlibrary.h"

#include "platform/linux/sharedlibrary.h"

#include <openssl/crypto.h>

namespace platform {

namespace {

DigestLibrary load()
{
    DigestLibrary calls;
    // Never unloaded: the library's own end-of-program cleanup expects to stay mapped.
    const SharedLibrary library(QStringLiteral("libcrypto.so.3"), SharedLibrary::Unload::never);
    if (!library.loaded())
        return calls;
    // The digest needs no system configuration (which would load more of the library and what
    // it names); and the library's own end-of-program cleanup is left out, so that a check still
    // stopping at the program's end never meets a library torn down.
    decltype(&OPENSSL_init_crypto) initLibrary = nullptr;
    if (!library.resolve(initLibrary, "OPENSSL_init_crypto")
        || initLibrary(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
        return calls;
    if (!(library.resolve(calls.newContext, "EVP_MD_CTX_new")
            && library.resolve(calls.freeContext, "EVP_MD_CTX_free")
            && library.resolve(calls.sha256, "EVP_sha256")
            && library.resolve(calls.init, "EVP_DigestInit_ex")
            && library.resolve(calls.update, "EVP_DigestUpdate")
            && library.resolve(calls.final, "EVP_DigestFinal_ex")))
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
