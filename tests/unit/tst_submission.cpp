/*
 * Checks the path of a submission in its separate steps: a word picks the service environment, the
 * environment picks a host from the settings, and the reply is judged by its bytes. The hosts come
 * from environment variables set once in initTestCase(), which Qt Test calls before the other
 * slots, and nothing is sent over a network. A reply counts as accepted only if it is whole, not
 * too large and holds the integer 0 as its single top-level "code". The formatting of durations is
 * tested here as well and shares nothing with the rest.
 */
#include "results/durationtext.h"
#include "results/submission.h"

#include <QtTest>

using submission::ServiceEnvironment;
// Allows the type to be used in a test data column. The macro has to stand at global scope,
// outside any namespace or class.
Q_DECLARE_METATYPE(ServiceEnvironment)

class tst_submission : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void apiEnvironmentFromWord_data();
    void apiEnvironmentFromWord();
    void resultPageFromWord_data();
    void resultPageFromWord();
    void addressesUseTheHostSettings();
    void hostSettingThatIsNotAHostGivesNoAddress();

    void replyCode_data();
    void replyCode();
    void verdictOnAnExchange_data();
    void verdictOnAnExchange();

    void textEndsAtNul();

    void durationText_data();
    void durationText();
};

void tst_submission::initTestCase()
{
    // Each host has its own name, so an address built from the wrong setting shows in the
    // comparison. Two of them carry a port, which has to reach the address unchanged. No web host
    // is set for "pre", as its result page is on the test site.
    qputenv("VEXA_API_HOST_TEST", "api.test.example:8443");
    qputenv("VEXA_API_HOST_PRE", "api.pre.example");
    qputenv("VEXA_API_HOST_CN", "api.cn.example");
    qputenv("VEXA_API_HOST_USA", "api.usa.example");
    qputenv("VEXA_WEB_HOST_TEST", "www.test.example");
    qputenv("VEXA_WEB_HOST_CN", "www.cn.example");
    qputenv("VEXA_WEB_HOST_USA", "www.usa.example:444");
}

void tst_submission::apiEnvironmentFromWord_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<ServiceEnvironment>("expected");
    // The words are searched for inside the text without regard to letter case, so "Test" and
    // "xxCNyy" both match.
    QTest::newRow("Test, letter case ignored") << "Test" << ServiceEnvironment::Test;
    QTest::newRow("dev counts as test") << "DEV" << ServiceEnvironment::Test;
    // The text holds two words and the order of the search decides, not their position: "cn" comes
    // first in "cn-test", yet the result is Test.
    QTest::newRow("cn-test: test before cn") << "cn-test" << ServiceEnvironment::Test;
    QTest::newRow("usa-pre: pre before usa") << "usa-pre" << ServiceEnvironment::Pre;
    QTest::newRow("word inside another") << "xxCNyy" << ServiceEnvironment::Cn;
    QTest::newRow("usa") << "usa" << ServiceEnvironment::Usa;
    // "production" contains none of the words, so there is no environment and, as a test below
    // shows, no address to submit to.
    QTest::newRow("production names none") << "production" << ServiceEnvironment::None;
    QTest::newRow("empty") << "" << ServiceEnvironment::None;
}

void tst_submission::apiEnvironmentFromWord()
{
    QFETCH(QString, env);
    QFETCH(ServiceEnvironment, expected);
    QCOMPARE(submission::apiEnvironment(env), expected);
}

void tst_submission::resultPageFromWord_data()
{
    QTest::addColumn<QString>("env");
    QTest::addColumn<QString>("url");
    QTest::newRow("PRE-cn: pre before cn, test site") << "PRE-cn"
                                                      << "https://www.test.example/result";
    QTest::newRow("Test") << "Test"
                          << "https://www.test.example/result";
    // The web words differ from the API words: "dev" selects the test service for a submission but
    // yields no result page.
    QTest::newRow("dev is not a web word") << "dev"
                                           << "";
    QTest::newRow("cn") << "cn"
                        << "https://www.cn.example/result";
    QTest::newRow("usa with a port") << "usa"
                                     << "https://www.usa.example:444/result";
    QTest::newRow("prod opens nothing") << "prod"
                                        << "";
}

void tst_submission::resultPageFromWord()
{
    QFETCH(QString, env);
    QFETCH(QString, url);
    QCOMPARE(submission::resultPageUrl(env), url);
}

void tst_submission::addressesUseTheHostSettings()
{
    // Follows the whole way from word to address: "cn-test" gives Test, whose host setting is
    // "api.test.example:8443", and scheme and path are put around it.
    QCOMPARE(submission::submissionUrl("cn-test"),
        QString("https://api.test.example:8443/fusion-api/benchmark/renderIndex"));
    QCOMPARE(submission::submissionUrl("usa-pre"),
        QString("https://api.pre.example/fusion-api/benchmark/renderIndex"));
    QCOMPARE(submission::submissionUrl("production"), QString());
}

void tst_submission::hostSettingThatIsNotAHostGivesNoAddress()
{
    const QByteArray saved = qgetenv("VEXA_API_HOST_CN");
    // Each value holds something that does not belong in a host: a path with a query, a user name,
    // a fragment, a space. Pasted between scheme and path, they would make an address with another
    // meaning, so the result must be empty.
    for (const char *bad :
        { "evil.example/steal?x=", "user@api.cn.example", "api.cn.example#f", "bad host" }) {
        qputenv("VEXA_API_HOST_CN", bad);
        QVERIFY2(submission::submissionUrl("cn").isEmpty(), bad);
    }
    // The setting is put back because the variable belongs to the whole process, not to this test.
    qputenv("VEXA_API_HOST_CN", saved);
}

void tst_submission::replyCode_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("integer 0") << QByteArray(R"({"code":0})") << true;
    // Only the member at the top level counts; the 1 in the nested "data" does not disturb it. A 0
    // that stands only in a nested object is refused further down.
    QTest::newRow("integer 0 among others")
        << QByteArray(R"({"msg":"ok","code" : 0,"data":{"code":1}})") << true;
    QTest::newRow("indented") << QByteArray("{\n    \"code\": 0\n}\n") << true;
    QTest::newRow("minus 0 is the integer 0") << QByteArray(R"({"code":-0})") << true;
    // The raw string keeps the backslash, so the reply holds the JSON escape for "o". Keys must be
    // compared after decoding, not as raw bytes.
    QTest::newRow("key written with an escape") << QByteArray(R"({"c\u006fde":0})") << true;
    // The length is given because the text would otherwise end at the NUL: 10 bytes of JSON, the
    // NUL and 8 letters make 19. What follows the NUL would break the JSON if it were read.
    QTest::newRow("text after a NUL is not read")
        << QByteArray("{\"code\":0}\0trailing", 19) << true;
    // The notation matters, not just the value. Once stored as a double, 0.0 and 0e0 equal 0, so
    // the way the number was written has to be looked at too.
    QTest::newRow("0.0 written as a fraction") << QByteArray(R"({"code":0.0})") << false;
    QTest::newRow("0e0 written with an exponent") << QByteArray(R"({"code":0e0})") << false;
    QTest::newRow("string 0") << QByteArray(R"({"code":"0"})") << false;
    QTest::newRow("null") << QByteArray(R"({"code":null})") << false;
    QTest::newRow("false") << QByteArray(R"({"code":false})") << false;
    QTest::newRow("another number") << QByteArray(R"({"code":1})") << false;
    QTest::newRow("code only in a nested object") << QByteArray(R"({"data":{"code":0}})") << false;
    // A JSON parser may keep just one of two equal keys, so the repetition has to be noticed
    // separately. It is refused even if both values are 0.
    QTest::newRow("code twice") << QByteArray(R"({"code":0,"code":1})") << false;
    QTest::newRow("code twice, both 0") << QByteArray(R"({"code":0,"code":0})") << false;
    // The first string contains the text "code":0 between escaped quotes. A plain text search
    // would accept the reply, though its real code is 2.
    QTest::newRow("string holding the member")
        << QByteArray(R"({"x":"\"code\":0","code":2})") << false;
    QTest::newRow("array") << QByteArray(R"([{"code":0}])") << false;
    QTest::newRow("not JSON") << QByteArray("<html>code 0</html>") << false;
    QTest::newRow("broken JSON") << QByteArray(R"({"code":0)") << false;
    QTest::newRow("empty") << QByteArray() << false;
    QTest::newRow("huge") << QByteArray("{\"code\":0,\"pad\":\"" + QByteArray(70000, 'x') + "\"}")
                          << false;
}

void tst_submission::replyCode()
{
    QFETCH(QByteArray, body);
    QFETCH(bool, accepted);
    QCOMPARE(submission::replyAccepted(body), accepted);
}

void tst_submission::verdictOnAnExchange_data()
{
    QTest::addColumn<int>("httpStatus");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("notWholeWhy");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<bool>("accepted");
    // The reason why a reply was disregarded. It stays empty for an accepted reply, for a readable
    // reply with another code, and if nothing came at all.
    QTest::addColumn<QString>("ignoredWhy");

    const QByteArray zero = R"({"code":0})";
    // The HTTP status has no say: a whole reply with code 0 is accepted with 404 or 500 just as
    // with 200.
    for (const int status : { 200, 400, 401, 404, 407, 418, 500, 503 })
        QTest::addRow("%d with code 0", status) << status << true << "" << zero << true << "";
    QTest::newRow("404 with another code")
        << 404 << true << "" << QByteArray(R"({"code":1})") << false << "";
    // The body holds a complete {"code":0}, but the exchange is marked as not whole. That alone
    // refuses it, and the given reason is passed on.
    QTest::newRow("cut short by the network")
        << 200 << false << "cut short: RemoteHostClosedError" << zero << false
        << "cut short: RemoteHostClosedError";
    QTest::newRow("cut short without a reason")
        << 500 << false << "" << zero << false << "cut short";
    QTest::newRow("nothing came") << 0 << false << "no HTTP answer" << QByteArray() << false << "";
    QTest::newRow("code given twice") << 200 << true << "" << QByteArray(R"({"code":0,"code":0})")
                                      << false << "\"code\" given 2 times";
    // The padding is white space after the object, so the JSON is valid and only the size of 70010
    // bytes, over the limit of 65536, leads to the refusal.
    QTest::newRow("too large") << 200 << true << ""
                               << QByteArray("{\"code\":0}" + QByteArray(70000, ' ')) << false
                               << "larger than 65536 bytes";
}

void tst_submission::verdictOnAnExchange()
{
    QFETCH(int, httpStatus);
    QFETCH(bool, whole);
    QFETCH(QString, notWholeWhy);
    QFETCH(QByteArray, body);

    ServiceExchange exchange;
    exchange.httpStatus = httpStatus;
    exchange.replyWhole = whole;
    exchange.notWholeWhy = notWholeWhy;
    exchange.reply = body;
    const submission::ReplyVerdict verdict = submission::judgeReply(exchange);
    // QTEST compares with the column of the given name in the current row, which is why these two
    // columns are not fetched above.
    QTEST(verdict.accepted, "accepted");
    QTEST(verdict.ignoredWhy, "ignoredWhy");
}

void tst_submission::textEndsAtNul()
{
    // The explicit length of 5 puts the NUL and the letters after it into the array; the result
    // must still end after "ab".
    QCOMPARE(submission::textUpToNul(QByteArray("ab\0cd", 5)), QString("ab"));
    // Six bytes of UTF-8 make two characters. Decoded as Latin-1 they would come out as six.
    QCOMPARE(submission::textUpToNul("\xe6\x98\xbe\xe5\x8d\xa1"), QString::fromUtf8("显卡"));
}

void tst_submission::durationText_data()
{
    QTest::addColumn<int>("ms");
    QTest::addColumn<QString>("text");
    // Half a second is added before cutting to whole seconds: 59499 + 500 = 59999 gives 59 s,
    // while 59500 + 500 = 60000 gives 60 s.
    QTest::newRow("59.499 s") << 59499 << "00:59";
    QTest::newRow("59.5 s rounds up") << 59500 << "01:00";
    QTest::newRow("one hour less 501 ms") << 3600000 - 501 << "59:59";
    // The hour field appears only from one hour on, and the rounded value decides: 3599500 ms
    // rounds to 3600 s and so gets three fields.
    QTest::newRow("one hour less 500 ms") << 3600000 - 500 << "01:00:00";
    QTest::newRow("25 hours wrap to the hour of the day") << 25 * 3600000 << "01:00:00";
    QTest::newRow("zero") << 0 << "00:00";
    // 2147483647 + 500 does not fit into a 32-bit int, so the sum needs a wider type. It gives
    // 2147484 s; less 24 whole days of 86400 s, 73884 s remain, which is 20:31:24.
    QTest::newRow("longest int does not overflow") << std::numeric_limits<int>::max() << "20:31:24";
}

void tst_submission::durationText()
{
    QFETCH(int, ms);
    QFETCH(QString, text);
    // The leading colons are needed: inside the class the plain name means this test slot, which
    // hides the function under test.
    QCOMPARE(::durationText(ms), text);
}

QTEST_GUILESS_MAIN(tst_submission)
#include "tst_submission.moc"
