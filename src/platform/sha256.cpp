#include "platform/sha256.h"

#include "platform/digestlibrary.h"

#include <type_traits>

namespace platform {

namespace {

// SHA-256's digest is 32 bytes; libcrypto writes at most its own largest, 64.
constexpr int largestDigest = 64;

DigestLibrary load()
{
    DigestLibrary calls;
    const auto take = [](auto &function, const char *name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(digestCall(name));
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

Sha256::Sha256()
{
    const DigestLibrary &library = digestLibrary();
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
        digestLibrary().freeContext(context);
}

void Sha256::addData(const char *data, qint64 length)
{
    if (length <= 0)
        return;
    if (portable) {
        portable->addData(data, int(length));
        return;
    }
    digestLibrary().update(context, data, std::size_t(length));
}

QByteArray Sha256::result()
{
    if (portable)
        return portable->result();
    unsigned char digest[largestDigest];
    unsigned int length = 0;
    if (digestLibrary().final(context, digest, &length) != 1 || length > sizeof(digest))
        return QByteArray();
    return QByteArray(reinterpret_cast<const char *>(digest), int(length));
}

} // namespace platform
