#include "platform/sha256.h"

#include <type_traits>

#include <windows.h>

namespace {

// OpenSSL's libcrypto, which the program folder holds for the network module anyway; only the
// calls made are declared, their contexts left opaque.
struct Crypto
{
    using NewContext = void *(__cdecl *)();
    using FreeContext = void(__cdecl *)(void *);
    using Digest = const void *(__cdecl *)();
    using Init = int(__cdecl *)(void *, const void *, void *);
    using Update = int(__cdecl *)(void *, const void *, size_t);
    using Final = int(__cdecl *)(void *, unsigned char *, unsigned int *);

    NewContext newContext = nullptr;
    FreeContext freeContext = nullptr;
    Digest sha256 = nullptr;
    Init init = nullptr;
    Update update = nullptr;
    Final final = nullptr;

    Crypto()
    {
        HMODULE library = ::LoadLibraryW(L"libcrypto-3-x64.dll");
        if (!library)
            return;
        const auto take = [library](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(
                reinterpret_cast<void *>(::GetProcAddress(library, name)));
            return function != nullptr;
        };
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

// SHA-256's digest is 32 bytes; libcrypto writes at most its own largest, 64.
constexpr int largestDigest = 64;

} // namespace

namespace platform {

Sha256::Sha256()
{
    const Crypto &library = crypto();
    if (library.usable()) {
        void *made = library.newContext();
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
        crypto().freeContext(context);
}

void Sha256::addData(const char *data, qint64 length)
{
    if (length <= 0)
        return;
    if (portable) {
        portable->addData(data, int(length));
        return;
    }
    crypto().update(context, data, size_t(length));
}

QByteArray Sha256::result()
{
    if (portable)
        return portable->result();
    unsigned char digest[largestDigest];
    unsigned int length = 0;
    if (crypto().final(context, digest, &length) != 1 || length > sizeof(digest))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

} // namespace platform
