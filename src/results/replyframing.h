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

// Reads what came so far. closed tells that the other side has closed the connection: a body
// without a length then ends there. A head that gives two different Content-Length values, one
// that is not a number or below zero, or a transfer coding other than chunked, is not complete;
// so is a body larger than its limit. A proxy's answer to CONNECT has no body: bodyless is true.
Reply read(const QByteArray &received, bool closed, const Limits &limits, bool bodyless = false);

// The value of the head's field of that name (without regard to letter case), the first one;
// empty when there is none.
QByteArray field(const QByteArray &head, const QByteArray &name);

} // namespace replyframing
