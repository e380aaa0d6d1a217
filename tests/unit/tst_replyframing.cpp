#include "results/replyframing.h"

#include <QtTest>

using replyframing::State;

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
    QTest::addColumn<bool>("closed"); // the other side has closed the connection
    QTest::addColumn<bool>("bodyless"); // a proxy's answer to CONNECT
    QTest::addColumn<int>("state");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("why"); // the start of why it can never be whole

    const QByteArray ok = "HTTP/1.1 200 OK\r\n";
    const int incomplete = int(State::Incomplete);
    const int complete = int(State::Complete);
    const int never = int(State::NotComplete);
    QTest::newRow("a length and its body")
        << ok + "Content-Length: 10\r\n\r\n{\"code\":0}" << false << false << complete << 200
        << QByteArray("{\"code\":0}") << "";
    QTest::newRow("bytes beyond the length are no part of it")
        << ok + "Content-Length: 2\r\n\r\n{}junk" << false << false << complete << 200
        << QByteArray("{}") << "";
    QTest::newRow("a body shorter than its length, still open")
        << ok + "Content-Length: 10\r\n\r\n{\"code\"" << false << false << incomplete << 0
        << QByteArray() << "";
    QTest::newRow("a body shorter than its length, closed")
        << ok + "Content-Length: 10\r\n\r\n{\"code\"" << true << false << never << 0 << QByteArray()
        << "cut short";
    QTest::newRow("the same length twice")
        << ok + "Content-Length: 2\r\ncontent-length: 2\r\n\r\n{}" << false << false << complete
        << 200 << QByteArray("{}") << "";
    QTest::newRow("the same length twice in one field")
        << ok + "Content-Length: 2, 2\r\n\r\n{}" << false << false << complete << 200
        << QByteArray("{}") << "";
    QTest::newRow("two different lengths")
        << ok + "Content-Length: 2\r\nContent-Length: 10\r\n\r\n{\"code\":0}" << true << false
        << never << 0 << QByteArray() << "two different Content-Length values, 2 and 10";
    QTest::newRow("two different lengths in one field")
        << ok + "Content-Length: 2, 10\r\n\r\n{\"code\":0}" << true << false << never << 0
        << QByteArray() << "two different Content-Length values";
    QTest::newRow("a negative length") << ok + "Content-Length: -1\r\n\r\n{}" << true << false
                                       << never << 0 << QByteArray() << "Content-Length \"-1\"";
    QTest::newRow("a length that is no number")
        << ok + "Content-Length: 0x10\r\n\r\n{}" << true << false << never << 0 << QByteArray()
        << "Content-Length \"0x10\"";
    QTest::newRow("no length: the body ends with the connection")
        << ok + "\r\n{\"code\":0}" << true << false << complete << 200 << QByteArray("{\"code\":0}")
        << "";
    QTest::newRow("no length, still open")
        << ok + "\r\n{\"code\":0}" << false << false << incomplete << 0 << QByteArray() << "";
    QTest::newRow("chunks") << ok
            + "Transfer-Encoding: chunked\r\n\r\n4\r\n{\"co\r\n6;x=1\r\nde\":0}\r\n0\r\n\r\n"
                            << false << false << complete << 200 << QByteArray("{\"code\":0}")
                            << "";
    QTest::newRow("chunks without their last")
        << ok + "Transfer-Encoding: chunked\r\n\r\n4\r\n{\"co\r\n"
        << true << false << never << 0 << QByteArray() << "cut short";
    QTest::newRow("chunks and a length")
        << ok + "Transfer-Encoding: chunked\r\nContent-Length: 4\r\n\r\n0\r\n\r\n"
        << false << false << never << 0 << QByteArray() << "both a length and chunks";
    QTest::newRow("another transfer coding")
        << ok + "Transfer-Encoding: gzip\r\n\r\nxx" << true << false << never << 0 << QByteArray()
        << "a transfer coding other than chunked";
    QTest::newRow("an informational answer first")
        << "HTTP/1.1 100 Continue\r\n\r\n" + ok + "Content-Length: 2\r\n\r\n{}" << false << false
        << complete << 200 << QByteArray("{}") << "";
    QTest::newRow("a head with bare line feeds")
        << QByteArray("HTTP/1.1 404 Not Found\nContent-Length: 2\n\n{}") << false << false
        << complete << 404 << QByteArray("{}") << "";
    QTest::newRow("a head not ended yet")
        << ok + "Content-Length: 2\r\n"
        << false << false << incomplete << 0 << QByteArray() << "";
    QTest::newRow("one endless header line")
        << ok + "X-Endless: " + QByteArray(20000, 'a') << false << false << never << 0
        << QByteArray() << "a head larger than 16384 bytes";
    QTest::newRow("header lines without end")
        << ok + QByteArray("X-More: aaaa\r\n").repeated(2000) << false << false << never << 0
        << QByteArray() << "a head larger than 16384 bytes";
    QTest::newRow("a whole head over the limit")
        << ok + "X: " + QByteArray(17000, 'a') + "\r\n\r\n{}" << true << false << never << 0
        << QByteArray() << "a head larger than 16384 bytes";
    QTest::newRow("a body over the limit")
        << ok + "Content-Length: 70000\r\n\r\n" + QByteArray(65537, ' ') << false << false << never
        << 0 << QByteArray() << "larger than 65536 bytes";
    QTest::newRow("a body without length over the limit")
        << ok + "\r\n" + QByteArray(65537, ' ') << false << false << never << 0 << QByteArray()
        << "larger than 65536 bytes";
    QTest::newRow("no status line") << QByteArray("SSH-2.0-OpenSSH\r\n\r\n") << false << false
                                    << never << 0 << QByteArray() << "no HTTP status line";
    QTest::newRow("a proxy's answer to CONNECT has no body")
        << QByteArray("HTTP/1.1 200 Connection established\r\n\r\n") << false << true << complete
        << 200 << QByteArray() << "";
    QTest::newRow("a proxy's endless answer to CONNECT")
        << "HTTP/1.1 200 OK\r\nX: " + QByteArray(17000, 'a') << false << true << never << 0
        << QByteArray() << "a head larger than 16384 bytes";
    QTest::newRow("closed within the head") << ok + "Content-Le" << true << false << never << 0
                                            << QByteArray() << "cut short in its head";
}

void tst_replyframing::wholeReplyOrNot()
{
    QFETCH(QByteArray, received);
    QFETCH(bool, closed);
    QFETCH(bool, bodyless);
    QFETCH(int, state);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, why);

    const replyframing::Reply reply
        = replyframing::read(received, closed, replyframing::Limits(), bodyless);
    QVERIFY2(
        why.isEmpty() ? reply.why.isEmpty() : reply.why.startsWith(why), qPrintable(reply.why));
    QCOMPARE(int(reply.state), state);
    if (reply.state == State::Complete) {
        QCOMPARE(reply.status, status);
        QCOMPARE(reply.body, body);
    }
}

QTEST_GUILESS_MAIN(tst_replyframing)
#include "tst_replyframing.moc"
