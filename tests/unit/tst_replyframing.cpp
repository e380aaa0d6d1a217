/*
 * Checks how replyframing::Reader finds the end of an HTTP reply in a stream of bytes, and when it
 * decides that a reply can never be whole. Each row gives the received bytes, how the connection
 * ended and the expected outcome. The test feeds the bytes to a fresh reader until it leaves the
 * Incomplete state, reports the close if there was one, and compares the result. Every row runs
 * twice, with all bytes at once and byte by byte, so no outcome may depend on where the network
 * splits the data.
 */
#include "transport/replyframing.h"

#include <QtTest>

using replyframing::State;

namespace {

// Open means that close is not called at all, Announced calls it with true and Cut with false. The
// column holds these values as plain int, which needs no metatype of its own.
enum Close { Open, Announced, Cut };

} // namespace

class tst_replyframing : public QObject
{
    Q_OBJECT

private slots:
    void wholeReplyOrNot_data();
    void wholeReplyOrNot();
};

void tst_replyframing::wholeReplyOrNot_data()
{
    QTest::addColumn<QByteArray>("received");
    // Whether the other side has closed the connection, with TLS close_notify or without.
    QTest::addColumn<int>("close");
    QTest::addColumn<bool>("bodyless"); // a proxy's answer to CONNECT
    QTest::addColumn<int>("state");
    // Status and body are compared for complete replies only. The other rows carry 0 and an empty
    // body to fill the columns.
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("why"); // the start of why it can never be whole

    // Ends after the status line and not after the head, so a row adds its header fields and then
    // the blank line. The next constant already includes that blank line, and what follows it is
    // chunk data.
    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const QByteArray chunks = ok + "Transfer-Encoding: chunked\r\n\r\n";
    const int incomplete = int(State::Incomplete);
    const int complete = int(State::Complete);
    const int never = int(State::NotComplete);
    QTest::newRow("a length and its body")
        << ok + "Content-Length: 10\r\n\r\n{\"code\":0}" << int(Open) << false << complete << 200
        << QByteArray("{\"code\":0}") << "";
    // Only the two bytes that the length announces are the body, and "junk" is left out of it even
    // when it arrives in the same piece.
    QTest::newRow("bytes beyond the length are no part of it")
        << ok + "Content-Length: 2\r\n\r\n{}junk" << int(Open) << false << complete << 200
        << QByteArray("{}") << "";
    // 7 of 10 bytes are there. While the connection is open the rest may still come, but once it
    // has closed the same bytes are a failure, as the next row shows.
    QTest::newRow("a body shorter than its length, still open")
        << ok + "Content-Length: 10\r\n\r\n{\"code\"" << int(Open) << false << incomplete << 0
        << QByteArray() << "";
    QTest::newRow("a body shorter than its length, closed")
        << ok + "Content-Length: 10\r\n\r\n{\"code\"" << int(Announced) << false << never << 0
        << QByteArray() << "cut short";
    // Field names match in any letter case, and a repeated length is accepted as long as the
    // values agree.
    QTest::newRow("the same length twice")
        << ok + "Content-Length: 2\r\ncontent-length: 2\r\n\r\n{}" << int(Open) << false << complete
        << 200 << QByteArray("{}") << "";
    QTest::newRow("the same length twice in one field")
        << ok + "Content-Length: 2, 2\r\n\r\n{}" << int(Open) << false << complete << 200
        << QByteArray("{}") << "";
    // Refused although ten bytes did arrive and would fit the second length, because nothing tells
    // which of the two is right.
    QTest::newRow("two different lengths")
        << ok + "Content-Length: 2\r\nContent-Length: 10\r\n\r\n{\"code\":0}" << int(Announced)
        << false << never << 0 << QByteArray() << "two different Content-Length values, 2 and 10";
    QTest::newRow("two different lengths in one field")
        << ok + "Content-Length: 2, 10\r\n\r\n{\"code\":0}" << int(Announced) << false << never << 0
        << QByteArray() << "two different Content-Length values";
    QTest::newRow("a negative length")
        << ok + "Content-Length: -1\r\n\r\n{}" << int(Announced) << false << never << 0
        << QByteArray() << "Content-Length \"-1\"";
    QTest::newRow("a length that is no number")
        << ok + "Content-Length: 0x10\r\n\r\n{}" << int(Announced) << false << never << 0
        << QByteArray() << "Content-Length \"0x10\"";
    // With neither a length nor chunks only the close marks the end of the body, so the reply
    // becomes complete through the close and not before.
    QTest::newRow("no length: the body ends with the connection")
        << ok + "\r\n{\"code\":0}" << int(Announced) << false << complete << 200
        << QByteArray("{\"code\":0}") << "";
    QTest::newRow("no length, still open")
        << ok + "\r\n{\"code\":0}" << int(Open) << false << incomplete << 0 << QByteArray() << "";
    // The chunks of 4 and 6 bytes join to the ten bytes of the body. The extension ";x=1" after
    // the second size is skipped.
    QTest::newRow("chunks") << ok
            + "Transfer-Encoding: chunked\r\n\r\n4\r\n{\"co\r\n6;x=1\r\nde\":0}\r\n0\r\n\r\n"
                            << int(Open) << false << complete << 200 << QByteArray("{\"code\":0}")
                            << "";
    // The chunk that did arrive is whole, but without the chunk of size zero the reader cannot
    // know that it was the last.
    QTest::newRow("chunks without their last")
        << ok + "Transfer-Encoding: chunked\r\n\r\n4\r\n{\"co\r\n"
        << int(Announced) << false << never << 0 << QByteArray() << "cut short";
    QTest::newRow("chunks and a length")
        << ok + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n0\r\n\r\n"
        << int(Open) << false << never << 0 << QByteArray() << "both a length and chunks";
    QTest::newRow("another transfer coding")
        << ok + "Transfer-Encoding: gzip\r\n\r\nxx" << int(Announced) << false << never << 0
        << QByteArray() << "a transfer coding other than chunked";
    // The 100 answer is passed over, so status and body are those of the reply behind it.
    QTest::newRow("an informational answer first")
        << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\n{}" << int(Open)
        << false << complete << 200 << QByteArray("{}") << "";
    // A 404 is complete like any other reply. The reader judges the framing and leaves the meaning
    // of the status to its caller.
    QTest::newRow("a head with bare line feeds")
        << QByteArray("HTTP/1.1 404 Not Found\nContent-Length: 2\n\n{}") << int(Open) << false
        << complete << 404 << QByteArray("{}") << "";
    QTest::newRow("a head not ended yet")
        << ok + "Content-Length: 2\r\n"
        << int(Open) << false << incomplete << 0 << QByteArray() << "";
    // Refused while still open and without a line end in sight, so a peer cannot make the reader
    // gather data without bound.
    QTest::newRow("one endless header line")
        << ok + "X-Endless: " + QByteArray(20000, 'a') << int(Open) << false << never << 0
        << QByteArray() << "a head larger than 16384 bytes";
    // Each line is short, but 2000 of them at 14 bytes make 28000, so the limit has to count the
    // head as a whole.
    QTest::newRow("header lines without end")
        << ok + QByteArray("X-More: aaaa\r\n").repeated(2000) << int(Open) << false << never << 0
        << QByteArray() << "a head larger than 16384 bytes";
    // When everything is fed at once the end of the head is already there, and the limit must hold
    // in that case too.
    QTest::newRow("a whole head over the limit")
        << ok + "X: " + QByteArray(17000, 'a') + "\r\n\r\n{}" << int(Announced) << false << never
        << 0 << QByteArray() << "a head larger than 16384 bytes";
    // One byte more than the limit. The last row holds exactly 65536 and is accepted.
    QTest::newRow("a body over the limit")
        << ok + "Content-Length: 70000\r\n\r\n" + QByteArray(65537, ' ') << int(Open) << false
        << never << 0 << QByteArray() << "larger than 65536 bytes";
    QTest::newRow("a body without length over the limit")
        << ok + "\r\n" + QByteArray(65537, ' ') << int(Open) << false << never << 0 << QByteArray()
        << "larger than 65536 bytes";
    QTest::newRow("no status line") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << int(Open) << false
                                    << never << 0 << QByteArray() << "no HTTP status line";
    // Complete at the blank line although the connection is open and no length is given. Without
    // the bodyless flag the reader would wait for the close, as in "no length, still open".
    QTest::newRow("a proxy's answer to CONNECT has no body")
        << QByteArray("HTTP/1.1 200 Connection established\r\n\r\n") << int(Open) << true
        << complete << 200 << QByteArray() << "";
    QTest::newRow("a proxy's endless answer to CONNECT")
        << "HTTP/1.1 200 OK\r\nX: " + QByteArray(17000, 'a') << int(Open) << true << never << 0
        << QByteArray() << "a head larger than 16384 bytes";
    QTest::newRow("closed within the head") << ok + "Content-Le" << int(Announced) << false << never
                                            << 0 << QByteArray() << "cut short in its head";
    // Only the close could mark the end here, and without close_notify it cannot be told from a
    // lost connection. The two rows below stay complete because a length or the last chunk has
    // already marked the end.
    QTest::newRow("no length, closed without close_notify")
        << ok + "\r\n{\"code\":0}" << int(Cut) << false << never << 0 << QByteArray()
        << "cut short: the connection closed without TLS close_notify";
    QTest::newRow("a length, then closed without close_notify")
        << ok + "Content-Length: 2\r\n\r\n{}" << int(Cut) << false << complete << 200
        << QByteArray("{}") << "";
    QTest::newRow("chunks, then closed without close_notify")
        << chunks + "2\r\n{}\r\n0\r\n\r\n"
        << int(Cut) << false << complete << 200 << QByteArray("{}") << "";
    // Sizes are hexadecimal, so "00A" is 10.
    QTest::newRow("chunk sizes in capitals with leading zeros and blanks before extensions")
        << chunks + "00A \t;name=\"v\"\r\n{\"code\":0}\r\n0\r\n\r\n"
        << int(Open) << false << complete << 200 << QByteArray("{\"code\":0}") << "";
    // This row and the next four hold forms that lenient number parsers let through, such as a
    // prefix, a sign, a leading blank or trailing text. Only hexadecimal digits may start the
    // line.
    QTest::newRow("a chunk size with 0x")
        << chunks + "0xa\r\n{\"code\":0}\r\n0\r\n\r\n"
        << int(Open) << false << never << 0 << QByteArray() << "a chunk size that is no number";
    QTest::newRow("a chunk size with a sign")
        << chunks + "+a\r\n{\"code\":0}\r\n0\r\n\r\n"
        << int(Open) << false << never << 0 << QByteArray() << "a chunk size that is no number";
    QTest::newRow("a negative chunk size")
        << chunks + "-1\r\n{}\r\n0\r\n\r\n"
        << int(Open) << false << never << 0 << QByteArray() << "a chunk size that is no number";
    QTest::newRow("a blank before the chunk size")
        << chunks + " a\r\n{\"code\":0}\r\n0\r\n\r\n"
        << int(Open) << false << never << 0 << QByteArray() << "a chunk size that is no number";
    QTest::newRow("a chunk size followed by something else")
        << chunks + "a z\r\n{\"code\":0}\r\n0\r\n\r\n"
        << int(Open) << false << never << 0 << QByteArray() << "a chunk size that is no number";
    // Twenty digits are 80 bits and fit no 64-bit integer. The size has to be reported as too
    // large and must not wrap round to a small one.
    QTest::newRow("a chunk size beyond the limit")
        << chunks + "ffffffffffffffffffff\r\n"
        << int(Open) << false << never << 0 << QByteArray() << "larger than 65536 bytes";
    // About 2000 bytes are already too many here, so a chunk's size line has a much tighter limit
    // than the head.
    QTest::newRow("a chunk line without end")
        << chunks + "1;" + QByteArray(2000, 'x') << int(Open) << false << never << 0 << QByteArray()
        << "a chunk size without its end";
    // After the one announced byte a line end must follow, and "b" stands in its place.
    QTest::newRow("a chunk longer than its size")
        << chunks + "1\r\nab\r\n0\r\n\r\n"
        << int(Open) << false << never << 0 << QByteArray() << "a chunk longer than its size";
    QTest::newRow("trailer fields after the last chunk")
        << chunks + "2\r\n{}\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n"
        << int(Open) << false << complete << 200 << QByteArray("{}") << "";
    // Trailer fields have a limit of their own, or a peer could go on sending them after a
    // finished body.
    QTest::newRow("endless trailer fields")
        << chunks + "2\r\n{}\r\n0\r\n" + QByteArray("X-More: aaaa\r\n").repeated(2000) << int(Open)
        << false << never << 0 << QByteArray() << "trailer fields larger than 16384 bytes";
    // Each chunk takes 6 bytes on the wire, 393216 in all, for 65536 bytes of body. The limit
    // therefore counts the body alone and not its framing.
    QTest::newRow("1-byte chunks up to the body's limit")
        << chunks + QByteArray("1\r\n \r\n").repeated(65536) + "0\r\n\r\n"
        << int(Open) << false << complete << 200 << QByteArray(65536, ' ') << "";
}

// The same bytes give the same reply whether they come at once or one at a time.
void tst_replyframing::wholeReplyOrNot()
{
    QFETCH(QByteArray, received);
    QFETCH(int, close);
    QFETCH(bool, bodyless);
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, why);

    for (const int piece : { int(received.size()), 1 }) {
        // Default limits, so the 16384 and 65536 in the expected messages are the defaults, and
        // changing those means changing the rows.
        replyframing::Reader reader(replyframing::Limits(), bodyless);
        // Stops as soon as the outcome is settled, so in the run with single bytes anything beyond
        // the end of the reply is not fed at all.
        for (int at = 0; at < received.size() && reader.reply().state == State::Incomplete;
             at += piece)
            reader.feed(received.constData() + at, qMin(piece, int(received.size()) - at));
        // Also called when the reply is already complete, which checks that a late close does not
        // undo the result.
        if (close != Open)
            reader.close(close == Announced);
        const replyframing::Reply &reply = reader.reply();
        const QByteArray context
            = "in pieces of " + QByteArray::number(piece) + ": " + reply.why.toUtf8();
        // An empty expectation needs its own test, since every string starts with the empty one.
        // The reason is checked before the state so that a failure prints what the reader said.
        QVERIFY2(
            why.isEmpty() ? reply.why.isEmpty() : reply.why.startsWith(why), context.constData());
        QCOMPARE(int(reply.state), state);
        if (reply.state == State::Complete) {
            QCOMPARE(reply.status, status);
            QCOMPARE(reply.body, body);
        }
    }
}

// Nothing here uses widgets, so a QCoreApplication is enough and no display is needed.
QTEST_GUILESS_MAIN(tst_replyframing)
#include "tst_replyframing.moc"
