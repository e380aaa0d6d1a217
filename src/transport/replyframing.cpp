#include "transport/replyframing.h"

#include <QList>

#include <cstring>

namespace replyframing {

namespace {

QList<QByteArray> headLines(const QByteArray &head)
{
    QList<QByteArray> lines = head.split('\n');
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QList<QByteArray> fields(const QByteArray &head, const QByteArray &name)
{
    QList<QByteArray> values;
    const QList<QByteArray> lines = headLines(head);
    for (int i = 1; i < lines.size(); ++i) {
        const int colon = lines.at(i).indexOf(':');
        if (colon > 0 && lines.at(i).left(colon).trimmed().toLower() == name.toLower())
            values.append(lines.at(i).mid(colon + 1).trimmed());
    }
    return values;
}

bool statusOf(const QByteArray &statusLine, int *status)
{
    const QList<QByteArray> words = statusLine.split(' ');
    if (words.size() < 2 || !words.at(0).startsWith("HTTP/1.") || words.at(1).size() != 3)
        return false;
    bool ok = false;
    *status = words.at(1).toInt(&ok);
    return ok && *status >= 100 && *status <= 599;
}

// The length every Content-Length value gives, -1 where there is none, -2 where they disagree or
// one is no length.
qint64 contentLength(const QByteArray &head, QString *why)
{
    qint64 length = -1;
    for (const QByteArray &value : fields(head, "Content-Length")) {
        // A list of the same length, as some servers join repeated fields, counts as that one.
        for (const QByteArray &part : value.split(',')) {
            const QByteArray digits = part.trimmed();
            bool ok = !digits.isEmpty();
            for (const char c : digits)
                ok = ok && c >= '0' && c <= '9';
            const qint64 number = ok && digits.size() <= 18 ? digits.toLongLong() : -1;
            if (number < 0) {
                *why = QStringLiteral("Content-Length \"%1\" is no length")
                           .arg(QString::fromLatin1(digits.left(40)));
                return -2;
            }
            if (length >= 0 && number != length) {
                *why = QStringLiteral("two different Content-Length values, %1 and %2")
                           .arg(length)
                           .arg(number);
                return -2;
            }
            length = number;
        }
    }
    return length;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void chopCarriageReturn(QByteArray &line)
{
    if (line.endsWith('\r'))
        line.chop(1);
}

} // namespace

Reader::Reader(const Limits &limits, bool bodyless)
    : limits(limits)
    , bodyless(bodyless)
{ }

State Reader::feed(const char *data, qint64 size)
{
    qint64 at = 0;
    while (at < size && answer.state == State::Incomplete) {
        const char *next = data + at;
        const qint64 rest = size - at;
        switch (phase) {
        case Phase::Head:
            at += stepHead(next, rest);
            break;
        case Phase::Length:
        case Phase::UntilClose:
        case Phase::ChunkData:
            at += stepBody(next, rest);
            break;
        case Phase::ChunkLine:
            at += stepChunkLine(next, rest);
            break;
        case Phase::ChunkEnd:
            at += stepChunkEnd(next, rest);
            break;
        case Phase::Trailer:
            at += stepTrailer(next, rest);
            break;
        case Phase::Done:
            return answer.state;
        }
    }
    return answer.state;
}

State Reader::close(bool announced)
{
    if (answer.state != State::Incomplete)
        return answer.state;
    if (phase == Phase::Head)
        fail(QStringLiteral("cut short in its head"));
    else if (phase != Phase::UntilClose)
        fail(QStringLiteral("cut short"));
    else if (announced)
        complete();
    else
        fail(QStringLiteral("cut short: the connection closed without TLS close_notify"));
    return answer.state;
}

// Takes bytes up to the next line feed into the line, keeping at most a byte more than the
// limit; returns how many it took, the line feed included.
qint64 Reader::takeLine(const char *data, qint64 size, int limit, bool *ended)
{
    const char *feed = static_cast<const char *>(std::memchr(data, '\n', size_t(size)));
    const qint64 upTo = feed ? feed - data : size;
    const qint64 room = qMax<qint64>(0, qint64(limit) + 1 - line.size());
    line.append(data, int(qMin(upTo, room)));
    *ended = feed != nullptr;
    return feed ? upTo + 1 : size;
}

qint64 Reader::stepHead(const char *data, qint64 size)
{
    bool ended = false;
    const qint64 used = takeLine(data, size, limits.maxHeadBytes - headBytes, &ended);
    lineBytes = qMin<qint64>(lineBytes + used, limits.maxHeadBytes + 1);
    if (headBytes + lineBytes > limits.maxHeadBytes) {
        fail(QStringLiteral("a head larger than %1 bytes").arg(limits.maxHeadBytes));
        return used;
    }
    if (!ended)
        return used;
    headBytes += int(lineBytes);
    lineBytes = 0;
    chopCarriageReturn(line);
    if (head.isEmpty()) {
        if (!statusOf(line, &answer.status)) {
            fail(QStringLiteral("no HTTP status line"));
            return used;
        }
    } else if (line.isEmpty()) {
        headEnded();
        return used;
    }
    head += line + '\n';
    line.clear();
    return used;
}

void Reader::headEnded()
{
    const int status = answer.status;
    // 101 would switch protocols, which was never asked for.
    if (status >= 100 && status < 200 && status != 101) {
        head.clear();
        headBytes = 0;
        answer.status = 0;
        return;
    }
    answer.head = head.trimmed();
    headBytes = 0;
    // Answers without a body: a tunnel's, and those HTTP says have none.
    if (bodyless || status == 204 || status == 304 || status == 101) {
        complete();
        return;
    }
    const QList<QByteArray> codings = fields(head, "Transfer-Encoding");
    if (!codings.isEmpty()) {
        if (codings.size() != 1 || codings.first().toLower() != "chunked")
            fail(QStringLiteral("a transfer coding other than chunked"));
        else if (!fields(head, "Content-Length").isEmpty())
            fail(QStringLiteral("both a length and chunks"));
        else
            phase = Phase::ChunkLine;
        return;
    }
    QString why;
    const qint64 length = contentLength(head, &why);
    if (length == -2) {
        fail(why);
    } else if (length == 0) {
        complete();
    } else if (length > 0) {
        left = length;
        phase = Phase::Length;
    } else {
        phase = Phase::UntilClose;
    }
}

// A body beyond the limit is kept up to a byte past it, so that what came can be told.
bool Reader::appendBody(const char *data, qint64 size)
{
    const qint64 room = limits.maxBodyBytes + 1 - answer.body.size();
    answer.body.append(data, int(qBound<qint64>(0, size, room)));
    if (answer.body.size() <= limits.maxBodyBytes)
        return true;
    fail(QStringLiteral("larger than %1 bytes").arg(limits.maxBodyBytes));
    return false;
}

qint64 Reader::stepBody(const char *data, qint64 size)
{
    const qint64 used = phase == Phase::UntilClose ? size : qMin(size, left);
    if (!appendBody(data, used))
        return used;
    if (phase == Phase::UntilClose)
        return used;
    left -= used;
    if (left > 0)
        return used;
    if (phase == Phase::Length)
        complete();
    else
        phase = Phase::ChunkEnd;
    return used;
}

// A chunk's line is its size in hexadecimal digits alone, then optional blanks and extensions
// after a semicolon: no sign, no "0x", nothing before the digits.
qint64 Reader::stepChunkLine(const char *data, qint64 size)
{
    bool ended = false;
    const qint64 used = takeLine(data, size, maxChunkLineBytes, &ended);
    if (line.size() > maxChunkLineBytes) {
        fail(QStringLiteral("a chunk size without its end"));
        return used;
    }
    if (!ended)
        return used;
    chopCarriageReturn(line);
    int at = 0;
    qint64 chunk = 0;
    bool tooLarge = false;
    for (; at < line.size() && hexDigit(line.at(at)) >= 0; ++at) {
        if (!tooLarge)
            chunk = chunk * 16 + hexDigit(line.at(at));
        tooLarge = tooLarge || chunk > limits.maxBodyBytes;
    }
    const int digits = at;
    while (at < line.size() && (line.at(at) == ' ' || line.at(at) == '\t'))
        ++at;
    if (digits == 0 || (at < line.size() && line.at(at) != ';')) {
        fail(QStringLiteral("a chunk size that is no number"));
        return used;
    }
    line.clear();
    if (tooLarge || answer.body.size() + chunk > limits.maxBodyBytes) {
        fail(QStringLiteral("larger than %1 bytes").arg(limits.maxBodyBytes));
        return used;
    }
    if (chunk == 0) {
        phase = Phase::Trailer;
        headBytes = 0;
        return used;
    }
    left = chunk;
    phase = Phase::ChunkData;
    return used;
}

qint64 Reader::stepChunkEnd(const char *data, qint64)
{
    if (data[0] == '\r' && !chunkEndCarriageReturn) {
        chunkEndCarriageReturn = true;
        return 1;
    }
    if (data[0] != '\n') {
        fail(QStringLiteral("a chunk longer than its size"));
        return 1;
    }
    chunkEndCarriageReturn = false;
    phase = Phase::ChunkLine;
    return 1;
}

// Trailer fields may follow the last chunk; an empty line ends them, as it ends a head, and they
// count against the head's limit.
qint64 Reader::stepTrailer(const char *data, qint64 size)
{
    bool ended = false;
    const qint64 used = takeLine(data, size, limits.maxHeadBytes - headBytes, &ended);
    lineBytes = qMin<qint64>(lineBytes + used, limits.maxHeadBytes + 1);
    if (headBytes + lineBytes > limits.maxHeadBytes) {
        fail(QStringLiteral("trailer fields larger than %1 bytes").arg(limits.maxHeadBytes));
        return used;
    }
    if (!ended)
        return used;
    headBytes += int(lineBytes);
    lineBytes = 0;
    chopCarriageReturn(line);
    if (line.isEmpty())
        complete();
    line.clear();
    return used;
}

void Reader::complete()
{
    answer.state = State::Complete;
    phase = Phase::Done;
    line.clear();
    head.clear();
}

void Reader::fail(const QString &why)
{
    answer.state = State::NotComplete;
    answer.why = why;
    phase = Phase::Done;
    line.clear();
    head.clear();
}

QByteArray field(const QByteArray &head, const QByteArray &name)
{
    return fields(head, name).value(0);
}

Reply read(const QByteArray &received, bool closed, const Limits &limits, bool bodyless)
{
    Reader reader(limits, bodyless);
    reader.feed(received);
    if (closed)
        reader.close(true);
    return reader.reply();
}

} // namespace replyframing
