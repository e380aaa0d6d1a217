#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QtGlobal>

#include <memory>

namespace platform {

// SHA-256 at the machine's speed: through OpenSSL's libcrypto, which uses the processor's own
// SHA instructions where it has them. The library is loaded on first use, so that a start that
// never checks an archive never loads it; where it cannot be loaded, Qt's own portable digest
// gives the same result, only slower.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    void addData(const char *data, qint64 length);
    // The 32-byte digest; the object takes no more data afterwards.
    QByteArray result();
    // Whether the digest runs through libcrypto.
    bool fast() const { return context != nullptr; }

private:
    void *context = nullptr;
    std::unique_ptr<QCryptographicHash> portable;
};

} // namespace platform
