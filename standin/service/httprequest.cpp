/*
 * Parses a request head out of whatever has been received so far. It keeps no state between calls:
 * a caller that gets Incomplete calls again with a longer buffer, and with a fresh request, since
 * headers are appended.
 */
#include "httprequest.h"

HttpRequest::Parse HttpRequest::parse(const QByteArray &buffer, HttpRequest *request)
{
    const int end = buffer.indexOf("\r\n\r\n");
    if (end < 0)
        return buffer.size() > maxHeadBytes ? Parse::TooLarge : Parse::Incomplete;
    // The blank line counts towards the limit: at offset 16380 the head fills 16384 bytes and
    // passes, at 16381 it does not.
    if (end + 4 > maxHeadBytes)
        return Parse::TooLarge;
    request->headLength = end + 4;
    request->head = buffer.left(request->headLength);
    const QList<QByteArray> lines = buffer.left(end).split('\n');
    const QList<QByteArray> start = lines.first().trimmed().split(' ');
    if (start.size() != 3 || !start.at(2).startsWith("HTTP/1."))
        return Parse::Malformed;
    request->method = start.at(0);
    request->target = start.at(1);
    bool haveLength = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines.at(i).trimmed();
        const int colon = line.indexOf(':');
        if (colon <= 0)
            return Parse::Malformed;
        const QByteArray name = line.left(colon).trimmed().toLower();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request->headers.append({ name, value });
        if (name == "transfer-encoding")
            return Parse::Malformed;
        if (name == "content-length") {
            bool ok = false;
            const qint64 length = value.toLongLong(&ok);
            // A second Content-Length is refused even when it repeats the first, so the body has
            // one length.
            if (!ok || length < 0 || haveLength)
                return Parse::Malformed;
            if (length > maxBodyBytes)
                return Parse::TooLarge;
            request->contentLength = length;
            haveLength = true;
        }
    }
    return Parse::Complete;
}
