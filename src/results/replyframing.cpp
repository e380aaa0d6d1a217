#include "results/replyframing.h"

#include <QList>

namespace replyframing {

namespace {

// The end of the head (the index just after its empty line), or -1 while it has not ended.
int headEnd(const QByteArray &received, int from)
{
    for (int pos = from; pos < received.size(); ++pos) {
        const int feed = received.indexOf('\n', pos);
        if (feed < 0)
            return -1;
        const int next = feed + 1;
        if (next < received.size() && received.at(next) == '\n')
            return next + 1;
        if (next + 1 < received.size() && received.at(next) == '\r'
            && received.at(next + 1) == '\n')
            return next + 2;
        pos = feed;
    }
    return -1;
}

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

bool statusOf(const QByteArray &head, int *status)
{
    const QList<QByteArray> words = headLines(head).value(0).split(' ');
    if (words.size() < 2 || !words.at(0).startsWith("HTTP/1.") || words.at(1).size() != 3)
        return false;
    bool ok = false;
    *status = words.at(1).toInt(&ok);
    return ok && *status >= 100 && *status <= 599;
}

Reply notComplete(const QString &why)
{
    Reply reply;
    reply.state = State::NotComplete;
    reply.why = why;
    return reply;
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

// The chunked body from its start; Incomplete while its last chunk has not come.
Reply chunked(const QByteArray &received, int start, const Limits &limits)
{
    Reply reply;
    int pos = start;
    for (;;) {
        const int feed = received.indexOf('\n', pos);
        if (feed < 0)
            return received.size() - pos > 64
                ? notComplete(QStringLiteral("a chunk size without its end"))
                : reply;
        QByteArray sizeText = received.mid(pos, feed - pos).trimmed();
        const int extension = sizeText.indexOf(';');
        if (extension >= 0)
            sizeText = sizeText.left(extension).trimmed();
        bool ok = !sizeText.isEmpty() && sizeText.size() <= 15;
        const qint64 size = ok ? sizeText.toLongLong(&ok, 16) : -1;
        if (!ok || size < 0)
            return notComplete(QStringLiteral("a chunk size that is no number"));
        if (reply.body.size() + size > limits.maxBodyBytes)
            return notComplete(QStringLiteral("larger than %1 bytes").arg(limits.maxBodyBytes));
        const int dataStart = feed + 1;
        if (size == 0) {
            // Trailer fields may follow; an empty line ends them, as it ends a head.
            const bool bare
                = received.mid(dataStart, 2) == "\r\n" || received.mid(dataStart, 1) == "\n";
            if (!bare && headEnd(received, dataStart) < 0)
                return reply;
            reply.state = State::Complete;
            return reply;
        }
        if (received.size() < dataStart + size + 1)
            return reply;
        reply.body += received.mid(dataStart, int(size));
        int after = dataStart + int(size);
        if (received.mid(after, 2) == "\r\n")
            after += 2;
        else if (received.at(after) == '\n')
            after += 1;
        else if (received.size() - after < 2)
            return Reply();
        else
            return notComplete(QStringLiteral("a chunk longer than its size"));
        pos = after;
    }
}

} // namespace

QByteArray field(const QByteArray &head, const QByteArray &name)
{
    return fields(head, name).value(0);
}

Reply read(const QByteArray &received, bool closed, const Limits &limits, bool bodyless)
{
    int start = 0;
    for (;;) {
        const int end = headEnd(received, start);
        if (end < 0) {
            if (received.size() - start > limits.maxHeadBytes)
                return notComplete(
                    QStringLiteral("a head larger than %1 bytes").arg(limits.maxHeadBytes));
            return closed ? notComplete(QStringLiteral("cut short in its head")) : Reply();
        }
        if (end - start > limits.maxHeadBytes)
            return notComplete(
                QStringLiteral("a head larger than %1 bytes").arg(limits.maxHeadBytes));
        const QByteArray head = received.mid(start, end - start);
        int status = 0;
        if (!statusOf(head, &status))
            return notComplete(QStringLiteral("no HTTP status line"));
        // 101 would switch protocols, which was never asked for.
        if (status >= 100 && status < 200 && status != 101) {
            start = end;
            continue;
        }
        Reply reply;
        reply.status = status;
        reply.head = head.trimmed();
        // Answers without a body: a tunnel's, and those HTTP says have none.
        if (bodyless || status == 204 || status == 304 || status == 101) {
            reply.state = State::Complete;
            return reply;
        }
        const QList<QByteArray> codings = fields(head, "Transfer-Encoding");
        if (!codings.isEmpty()) {
            if (codings.size() != 1 || codings.first().toLower() != "chunked")
                return notComplete(QStringLiteral("a transfer coding other than chunked"));
            if (!fields(head, "Content-Length").isEmpty())
                return notComplete(QStringLiteral("both a length and chunks"));
            Reply body = chunked(received, end, limits);
            if (body.state == State::Complete) {
                reply.body = body.body;
                reply.state = State::Complete;
                return reply;
            }
            if (body.state == State::NotComplete)
                return body;
            return closed ? notComplete(QStringLiteral("cut short")) : Reply();
        }
        QString why;
        const qint64 length = contentLength(head, &why);
        if (length == -2)
            return notComplete(why);
        const qint64 have = received.size() - end;
        // A body beyond the limit is read up to a byte past it, so that what came can be told.
        if (have > limits.maxBodyBytes && (length < 0 || length > limits.maxBodyBytes))
            return notComplete(QStringLiteral("larger than %1 bytes").arg(limits.maxBodyBytes));
        if (length >= 0 && have >= length) {
            // Bytes beyond the length are no part of this reply.
            reply.body = received.mid(end, int(length));
            reply.state = State::Complete;
            return reply;
        }
        if (length < 0 && closed) {
            reply.body = received.mid(end);
            reply.state = State::Complete;
            return reply;
        }
        return closed ? notComplete(QStringLiteral("cut short")) : Reply();
    }
}

} // namespace replyframing
