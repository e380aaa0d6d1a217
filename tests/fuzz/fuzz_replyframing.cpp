// Any bytes as the service's answer, or a proxy's answer to CONNECT: read at once and read in
// pieces, they make the same reply, and no reply holds more than its limits allow.
#include "transport/replyframing.h"

#include <cstdint>
#include <cstdlib>

namespace {

replyframing::Reply readInPieces(const QByteArray &bytes, int piece, int close,
    const replyframing::Limits &limits, bool bodyless)
{
    replyframing::Reader reader(limits, bodyless);
    for (int at = 0; at < bytes.size(); at += piece)
        reader.feed(bytes.constData() + at, qMin(piece, int(bytes.size()) - at));
    if (close > 0)
        reader.close(close == 1);
    return reader.reply();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 2)
        return 0;
    // The first byte chooses how the bytes come and end, the second the limits.
    const int piece = 1 + (data[0] & 0x1f);
    const int close = (data[0] >> 5) % 3; // open, closed with close_notify, cut
    const bool bodyless = data[0] & 0x80;
    replyframing::Limits limits;
    if (data[1] & 1) {
        limits.maxHeadBytes = 64 + data[1];
        limits.maxBodyBytes = 16 + data[1];
    }
    const QByteArray bytes(reinterpret_cast<const char *>(data + 2), int(size - 2));

    const replyframing::Reply whole
        = readInPieces(bytes, int(bytes.size()) + 1, close, limits, bodyless);
    const replyframing::Reply pieces = readInPieces(bytes, piece, close, limits, bodyless);
    if (whole.state != pieces.state || whole.why != pieces.why || whole.body != pieces.body)
        std::abort();
    if (whole.body.size() > limits.maxBodyBytes + 1 || whole.head.size() > limits.maxHeadBytes)
        std::abort();
    if (whole.state == replyframing::State::Complete
        && (whole.status != pieces.status || whole.head != pieces.head
            || whole.body.size() > limits.maxBodyBytes || whole.status < 100))
        std::abort();
    if (whole.state == replyframing::State::NotComplete && whole.why.isEmpty())
        std::abort();
    return 0;
}
