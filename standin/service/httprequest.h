#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>

// The head of one HTTP/1.1 request, as far as the stand-in needs it.
struct HttpRequest
{
    enum class Parse { Incomplete, Complete, Malformed, TooLarge };

    QByteArray method;
    QByteArray target;
    QList<QPair<QByteArray, QByteArray>> headers; // names in lower case
    qint64 contentLength = 0;
    int headLength = 0; // bytes up to and including the blank line
    QByteArray head;

    static constexpr int maxHeadBytes = 16 * 1024;
    static constexpr qint64 maxBodyBytes = 1024 * 1024;

    // Reads the head from the start of buffer; a chunked body is not taken.
    static Parse parse(const QByteArray &buffer, HttpRequest *request);
};
