/*
 * Checks the settings that come from environment variables: host overrides, the service timeout
 * and the user's log folder. Each test sets the variables, calls the setting and compares, which
 * works only if the settings read the environment at every call. The variables belong to the whole
 * process, so each test clears up what it set.
 */
#include "platform/settings.h"

#include <QtTest>

class tst_settings : public QObject
{
    Q_OBJECT

private slots:
    void overridesComeFromTheEnvironment_data();
    void overridesComeFromTheEnvironment();
    void timeoutFallsBackOnJunk();
    void userLogDir_data();
    void userLogDir();
};

void tst_settings::overridesComeFromTheEnvironment_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<QString>("expected");
    QTest::newRow("api host with port") << QByteArray("VEXA_API_HOST_TEST") << "127.0.0.1:8443";
    QTest::newRow("web host") << QByteArray("VEXA_WEB_HOST_USA") << "localhost:9443";
}

void tst_settings::overridesComeFromTheEnvironment()
{
    QFETCH(QByteArray, variable);
    QFETCH(QString, expected);
    qputenv(variable.constData(), expected.toUtf8());
    // The row's variable also selects the getter; a row for another variable needs its own branch
    // here, or it would be read through webHostUsa.
    const QString actual
        = variable == "VEXA_API_HOST_TEST" ? settings::apiHostTest() : settings::webHostUsa();
    // Cleared before the comparison, because a failing QCOMPARE returns from the function at once.
    qunsetenv(variable.constData());
    QCOMPARE(actual, expected);
}

void tst_settings::timeoutFallsBackOnJunk()
{
    qputenv("VEXA_SERVICE_TIMEOUT_MS", "soon");
    // Text that is no number gives the default of 30000 ms rather than 0.
    QCOMPARE(settings::serviceTimeoutMs(), 30000);
    qputenv("VEXA_SERVICE_TIMEOUT_MS", "1500");
    QCOMPARE(settings::serviceTimeoutMs(), 1500);
    qunsetenv("VEXA_SERVICE_TIMEOUT_MS");
}

void tst_settings::userLogDir_data()
{
    QTest::addColumn<QByteArray>("stateHome");
    QTest::addColumn<QString>("expected");
    QTest::newRow("state folder") << QByteArray("/srv/state") << "/srv/state/VexaBenchmark/logs";
    QTest::newRow("unset") << QByteArray() << "/home/user/.local/state/VexaBenchmark/logs";
    // A relative folder is no base folder at all and counts as unset.
    QTest::newRow("relative") << QByteArray("state")
                              << "/home/user/.local/state/VexaBenchmark/logs";
}

void tst_settings::userLogDir()
{
    QFETCH(QByteArray, stateHome);
    QFETCH(QString, expected);
    // HOME is replaced so that the expected fallback path is the same on every machine, and put
    // back before the comparison.
    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", "/home/user");
    if (stateHome.isEmpty())
        qunsetenv("XDG_STATE_HOME");
    else
        qputenv("XDG_STATE_HOME", stateHome);
    const QString actual = settings::userLogDir();
    qputenv("HOME", home);
    qunsetenv("XDG_STATE_HOME");
    QCOMPARE(actual, expected);
}

QTEST_GUILESS_MAIN(tst_settings)
#include "tst_settings.moc"
