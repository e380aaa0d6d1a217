#pragma once

#include <cstddef>

namespace platform {

// The few calls of OpenSSL's libcrypto that the digest makes, found at run time in the system's
// library or the program folder's. Its contexts and digests are left opaque.
struct DigestLibrary
{
    void *(*newContext)() = nullptr;
    void (*freeContext)(void *) = nullptr;
    const void *(*sha256)() = nullptr;
    int (*init)(void *, const void *, void *) = nullptr;
    int (*update)(void *, const void *, std::size_t) = nullptr;
    int (*final)(void *, unsigned char *, unsigned int *) = nullptr;

    bool usable() const { return newContext != nullptr; }
};

// Loaded on the first call: every call null where the library or one of them is missing.
const DigestLibrary &digestLibrary();

// One of the library's calls by its name, the library loaded and made ready on the first ask;
// null where it cannot be.
void *digestCall(const char *name);

} // namespace platform
