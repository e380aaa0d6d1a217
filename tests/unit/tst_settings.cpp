#include "platform/settings.h"

#include <QtTest>

class tst_settings : public QObject
{
    Q_OBJECT

private slots:
    void overridesComeFromTheEnvironment_data();
    void overridesComeFromTheEnvironment();
    void timeoutFallsBackOnJunk();
};

void tst_settings::overridesComeFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("expected");
    QTest::newRow("registry folder") << QByteArray("VEXA_REGISTRY_DIR") << "/tmp/sandbox/registry";
    QTest::newRow("api host with port") << QByteArray("VEXA_API_HOST_TEST") << "127.0.0.1:8443";
    QTest::newRow("web host") << QByteArray("VEXA_WEB_HOST_USA") << "localhost:9443";
}

void tst_settings::overridesComeFromTheEnvironment()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, expected);
    qputenv(variable.constData(), expected.toUtf8());
    const QString actual = variable == "VEXA_REGISTRY_DIR" ? settings::registryDir()
                         : variable == "VEXA_API_HOST_TEST" ? settings::apiHostTest()
                                                            : settings::webHostUsa();
    qunsetenv(variable.constData());
    QCOMPARE(actual, expected);
}

void tst_settings::timeoutFallsBackOnJunk()
{
    qputenv("VEXA_SERVICE_TIMEOUT_MS", "soon");
    QCOMPARE(settings::serviceTimeoutMs(), 30000);
    qputenv("VEXA_SERVICE_TIMEOUT_MS", "1500");
    QCOMPARE(settings::serviceTimeoutMs(), 1500);
    qunsetenv("VEXA_SERVICE_TIMEOUT_MS");
}

QTEST_GUILESS_MAIN(tst_settings)
#include "tst_settings.moc"
