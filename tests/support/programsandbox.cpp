#include "programsandbox.h"

#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSharedMemory>

#include <memory>

namespace {

const QString uninstallGroup
    = QStringLiteral("Software/Microsoft/Windows/CurrentVersion/Uninstall/Vexa Render");

// The guard's key file lives in the temporary folder of whoever makes the key, so the probe is
// made with the sandbox's folder in place of the test's own.
std::unique_ptr<QSharedMemory> guardProbe(const QString &tempDir)
{
    const QByteArray saved = qgetenv("TMPDIR");
    const bool wasSet = qEnvironmentVariableIsSet("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(tempDir));
    auto probe = std::make_unique<QSharedMemory>(QStringLiteral("renderTest"));
    if (wasSet)
        qputenv("TMPDIR", saved);
    else
        qunsetenv("TMPDIR");
    return probe;
}

} // namespace

ProgramSandbox::ProgramSandbox()
{
    if (!dir.isValid())
        return;
    QDir root(dir.path());
    valid = root.mkpath(QStringLiteral("program")) && root.mkpath(QStringLiteral("registry"))
        && root.mkpath(QStringLiteral("tmp")) && root.mkpath(QStringLiteral("runtime"))
        && QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        && QFile::link(QStringLiteral(VEXA_PROGRAM_DIR "/VexaBenchmark"), program());
}

ProgramSandbox::~ProgramSandbox()
{
    if (valid)
        releaseStaleGuard();
}

QString ProgramSandbox::program() const
{
    return dir.filePath(QStringLiteral("program/VexaBenchmark"));
}

QString ProgramSandbox::registryDir() const
{
    return dir.filePath(QStringLiteral("registry"));
}

QProcessEnvironment ProgramSandbox::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VEXA_REGISTRY_DIR"), registryDir());
    environment.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_CACHE_HOME"), dir.filePath(QStringLiteral("cache")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
    return environment;
}

QString ProgramSandbox::userHivePath() const
{
    return registryDir() + QStringLiteral("/HKEY_CURRENT_USER.reg");
}

bool ProgramSandbox::hasUserHive() const
{
    return QFile::exists(userHivePath());
}

QVariant ProgramSandbox::uninstallValue(const QString &name) const
{
    QSettings hive(userHivePath(), platform::registryFormat());
    return hive.value(uninstallGroup + QLatin1Char('/') + name);
}

void ProgramSandbox::setUninstallValue(const QString &name, const QVariant &value) const
{
    QSettings hive(userHivePath(), platform::registryFormat());
    hive.setValue(uninstallGroup + QLatin1Char('/') + name, value);
    hive.sync();
}

QByteArray ProgramSandbox::logText() const
{
    QByteArray text;
    const QDir logs(dir.filePath(QStringLiteral("program/logs")));
    const QStringList files
        = logs.entryList({ QStringLiteral("Render_Test_*") }, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    return text;
}

bool ProgramSandbox::guardSegmentExists() const
{
    const auto probe = guardProbe(dir.filePath(QStringLiteral("tmp")));
    if (!probe->attach(QSharedMemory::ReadOnly))
        return false;
    probe->detach();
    return true;
}
