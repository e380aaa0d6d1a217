#include "platform/digestlibrary.h"

#include "platform/linux/sharedlibrary.h"

#include <openssl/crypto.h>

namespace platform {

namespace {

// Never unloaded: the library's own end-of-program cleanup expects to stay mapped. Null where it
// cannot be loaded or made ready.
const SharedLibrary *cryptoLibrary()
{
    static const SharedLibrary library(
        QStringLiteral("libcrypto.so.3"), SharedLibrary::Unload::never);
    // The digest needs no system configuration (which would load more of the library and what
    // it names); and the library's own end-of-program cleanup is left out, so that a check still
    // stopping at the program's end never meets a library torn down.
    static const bool ready = [] {
        decltype(&OPENSSL_init_crypto) initLibrary = nullptr;
        return library.resolve(initLibrary, "OPENSSL_init_crypto")
            && initLibrary(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) == 1;
    }();
    return ready ? &library : nullptr;
}

} // namespace

void *digestCall(const char *name)
{
    void *call = nullptr;
    const SharedLibrary *library = cryptoLibrary();
    return library && library->resolve(call, name) ? call : nullptr;
}

} // namespace platform
