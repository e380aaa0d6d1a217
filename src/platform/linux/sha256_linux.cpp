#include "platform/sha256.h"

#include "platform/linux/sharedlibrary.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

namespace platform {

namespace {

// The few calls of libcrypto's digest interface, typed by its own header, resolved at run time.
struct Crypto
{
    decltype(&EVP_MD_CTX_new) newContext = nullptr;
    decltype(&EVP_MD_CTX_free) freeContext = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;
    decltype(&EVP_DigestInit_ex) init = nullptr;
    decltype(&EVP_DigestUpdate) update = nullptr;
    decltype(&EVP_DigestFinal_ex) final = nullptr;

    Crypto()
    {
        // Never unloaded: the library's own end-of-program cleanup expects to stay mapped.
        const SharedLibrary library(QStringLiteral("libcrypto.so.3"), SharedLibrary::Unload::never);
        if (!library.loaded())
            return;
        const auto take = [&library](auto &function, const char *name) {
            return library.resolve(function, name);
        };
        // The digest needs no system configuration (which would load more of the library and
        // what it names); and the library's own end-of-program cleanup is left out, so that a
        // check still stopping at the program's end never meets a library torn down.
        decltype(&OPENSSL_init_crypto) initLibrary = nullptr;
        if (!take(initLibrary, "OPENSSL_init_crypto")
            || initLibrary(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_ATEXIT, nullptr) != 1)
            return;
        if (!(take(newContext, "EVP_MD_CTX_new") && take(freeContext, "EVP_MD_CTX_free")
                && take(sha256, "EVP_sha256") && take(init, "EVP_DigestInit_ex")
                && take(update, "EVP_DigestUpdate") && take(final, "EVP_DigestFinal_ex")))
            newContext = nullptr;
    }

    bool usable() const { return newContext != nullptr; }
};

const Crypto &crypto()
{
    static const Crypto loaded;
    return loaded;
}

} // namespace

Sha256::Sha256()
{
    const Crypto &library = crypto();
    if (library.usable()) {
        EVP_MD_CTX *made = library.newContext();
        if (made && library.init(made, library.sha256(), nullptr) == 1) {
            context = made;
            return;
        }
        if (made)
            library.freeContext(made);
    }
    portable = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
}

Sha256::~Sha256()
{
    if (context)
        crypto().freeContext(static_cast<EVP_MD_CTX *>(context));
}

void Sha256::addData(const char *data, qint64 length)
{
    if (length <= 0)
        return;
    if (portable) {
        portable->addData(data, int(length));
        return;
    }
    crypto().update(static_cast<EVP_MD_CTX *>(context), data, size_t(length));
}

QByteArray Sha256::result()
{
    if (portable)
        return portable->result();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (crypto().final(static_cast<EVP_MD_CTX *>(context), digest, &length) != 1)
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

} // namespace platform
