#include "platform/sha256.h"
#include "run/scenepackage.h"

#include <QtTest>

// The digest that checks the whole scene archive, against the standard's own examples, fed at
// once and in pieces that straddle SHA-256's 64-byte blocks and the archive check's reads.
class tst_sha256 : public QObject
{
    Q_OBJECT

private slots:
    void knownVectors_data();
    void knownVectors();
    void runsThroughLibcrypto();
};

void tst_sha256::knownVectors_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<int>("piece"); // bytes per addData call; 0: all at once
    QTest::addColumn<QByteArray>("digest");

    const QByteArray empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const QByteArray abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    const QByteArray twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const QByteArray twoBlocksDigest
        = "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
    const QByteArray millionA(1000000, 'a');
    const QByteArray millionADigest
        = "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
    // 3 MiB and a bit of "a": many of the archive check's reads.
    const QByteArray large((3 << 20) + 17, 'a');

    QTest::newRow("empty") << QByteArray() << 0 << empty;
    QTest::newRow("abc") << QByteArray("abc") << 0 << abc;
    QTest::newRow("abc a byte at a time") << QByteArray("abc") << 1 << abc;
    QTest::newRow("448 bits, two blocks") << twoBlocks << 0 << twoBlocksDigest;
    QTest::newRow("448 bits in pieces of 7") << twoBlocks << 7 << twoBlocksDigest;
    QTest::newRow("a million a") << millionA << 0 << millionADigest;
    QTest::newRow("a million a in pieces of 63") << millionA << 63 << millionADigest;
    QTest::newRow("a million a in pieces of 65") << millionA << 65 << millionADigest;
    QTest::newRow("3 MiB in the check's 256 KiB reads")
        << large << int(scenepackage::digestBlock)
        << QCryptographicHash::hash(large, QCryptographicHash::Sha256).toHex();
}

void tst_sha256::knownVectors()
{
    QFETCH(QByteArray, message);
    QFETCH(int, piece);
    QFETCH(QByteArray, digest);

    platform::Sha256 hash;
    if (piece == 0) {
        hash.addData(message.constData(), message.size());
    } else {
        for (int at = 0; at < message.size(); at += piece)
            hash.addData(message.constData() + at, qMin(piece, message.size() - at));
    }
    QCOMPARE(hash.result().toHex(), digest);
}

void tst_sha256::runsThroughLibcrypto()
{
    // libcrypto is on every machine the program runs on; without it the check would read at a
    // fraction of the disk's speed.
    platform::Sha256 hash;
    QVERIFY(hash.fast());
}

QTEST_GUILESS_MAIN(tst_sha256)
#include "tst_sha256.moc"
