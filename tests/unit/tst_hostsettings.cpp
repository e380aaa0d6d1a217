// The settings that point Linux's answers at the host's trees, or at a sandbox in their place.
#include "platform/linux/hostsettings.h"

#include <QtTest>

#include <functional>

Q_DECLARE_METATYPE(std::function<QString()>)

class tst_hostsettings : public QObject
{
    Q_OBJECT

private slots:
    void sandboxOrHost_data();
    void sandboxOrHost();
};

void tst_hostsettings::sandboxOrHost_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<std::function<QString()>>("setting");
    QTest::addColumn<QString>("host");
    QTest::newRow("registry folder")
        << QByteArray("VEXA_REGISTRY_DIR") << std::function<QString()>(settings::registryDir)
        << QString();
    QTest::newRow("proc root") << QByteArray("VEXA_PROC_ROOT")
                               << std::function<QString()>(settings::procRoot) << "/proc";
    QTest::newRow("sysfs root") << QByteArray("VEXA_SYSFS_ROOT")
                                << std::function<QString()>(settings::sysfsRoot) << "/sys";
    QTest::newRow("memory report")
        << QByteArray("VEXA_MEMINFO_FILE") << std::function<QString()>(settings::meminfoFile)
        << "/proc/meminfo";
}

void tst_hostsettings::sandboxOrHost()
{
    QFETCH(QByteArray, variable);
    QFETCH(std::function<QString()>, setting);
    QFETCH(QString, host);
    qputenv(variable.constData(), "/tmp/sandbox/tree");
    const QString sandbox = setting();
    qunsetenv(variable.constData());
    QCOMPARE(sandbox, QStringLiteral("/tmp/sandbox/tree"));
    if (!host.isEmpty())
        QCOMPARE(setting(), host);
}

QTEST_GUILESS_MAIN(tst_hostsettings)
#include "tst_hostsettings.moc"
