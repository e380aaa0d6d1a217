#pragma once

#include <QByteArray>
#include <QString>

// When the bytes that came back from the service, or from a proxy answering CONNECT, are a whole
// HTTP/1.1 reply: the head (status line and fields, ended by an empty line) and the body its
// fields announce. The whole reply is bounded, head included: a head that has not ended within
// its limit is no reply, however long the other side would go on. Informational answers (1xx)
// before the final one are passed over.
namespace replyframing {

enum class State {
    Incomplete, // more is to come
    Complete, // a whole reply: status, head and body are set
    NotComplete, // it can never be one: why says what is wrong
};

struct Reply
{
    State state = State::Incomplete;
    int status = 0;
    QByteArray head; // the final answer's head, its empty line left out
    QByteArray body; // the body, chunks joined
    QString why;
};

struct Limits
{
    int maxHeadBytes = 16 * 1024;
    qint64 maxBodyBytes = 64 * 1024;
};

// The longest line that may announce a chunk, its size and extensions together.
constexpr int maxChunkLineBytes = 1024;

// Reads a reply as its bytes come, each byte once, holding no more than the limits allow: the
// head's lines, the body's bytes and the line being read. A head that gives two different
// Content-Length values, one that is not a number or below zero, or a transfer coding other than
// chunked, is not complete; so is a body larger than its limit, and a chunk size that is not
// hexadecimal digits. A proxy's answer to CONNECT has no body: bodyless is true.
class Reader
{
public:
    explicit Reader(const Limits &limits = Limits(), bool bodyless = false);

    // Takes the bytes that came next; what follows a whole reply is no part of it and is left.
    State feed(const char *data, qint64 size);
    State feed(const QByteArray &bytes) { return feed(bytes.constData(), bytes.size()); }
    // The other side has closed the connection. A body without a length ends there only when
    // the close was announced (TLS close_notify): a connection merely cut ends no reply.
    State close(bool announced);

    const Reply &reply() const { return answer; }
    // The body's bytes as far as they came, at most a byte beyond the limit: what an answer that
    // never became whole had said.
    const QByteArray &bodySoFar() const { return answer.body; }

private:
    enum class Phase { Head, Length, UntilClose, ChunkLine, ChunkData, ChunkEnd, Trailer, Done };

    qint64 takeLine(const char *data, qint64 size, int limit, bool *ended);
    qint64 stepHead(const char *data, qint64 size);
    qint64 stepBody(const char *data, qint64 size);
    qint64 stepChunkLine(const char *data, qint64 size);
    qint64 stepChunkEnd(const char *data, qint64 size);
    qint64 stepTrailer(const char *data, qint64 size);
    void headEnded();
    void fail(const QString &why);
    void complete();
    bool appendBody(const char *data, qint64 size);

    const Limits limits;
    const bool bodyless;
    Phase phase = Phase::Head;
    Reply answer;
    QByteArray line; // the line being read, its line feed left out
    QByteArray head; // the head being read, its lines ended by line feeds
    int headBytes = 0; // the head's whole lines as they came, line ends included
    qint64 lineBytes = 0; // the line being read, as it came
    qint64 left = 0; // the body's or the chunk's bytes still to come
    bool chunkEndCarriageReturn = false;
};

// Reads what came so far in one go. closed tells that the other side has closed the connection
// with its announcement (TLS close_notify): a body without a length then ends there.
Reply read(const QByteArray &received, bool closed, const Limits &limits, bool bodyless = false);

// The value of the head's field of that name (without regard to letter case), the first one;
// empty when there is none.
QByteArray field(const QByteArray &head, const QByteArray &name);

} // namespace replyframing
