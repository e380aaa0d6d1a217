/*
 * Lays out a temporary folder holding a link to the built program, and points the program's
 * environment into it so that a test can examine what it leaves there. Both constructors run
 * make(), so a test checks isValid() before it uses the rest. It then starts program() with
 * environment(), and the other methods look at the hive, the logs and the lock directly on disk.
 */
#include "programsandbox.h"

#include "platform/registry.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace {

const QString uninstallGroup
    = QStringLiteral("Software/Microsoft/Windows/CurrentVersion/Uninstall/Vexa Render");

} // namespace

ProgramSandbox::ProgramSandbox()
{
    make();
}

// QTemporaryDir replaces the XXXXXX with random characters, so several sandboxes can share a
// parent, which must already exist.
ProgramSandbox::ProgramSandbox(const QString &parent)
    : dir(parent + QStringLiteral("/VexaSandbox-XXXXXX"))
{
    make();
}

void ProgramSandbox::make()
{
    if (!dir.isValid())
        return;
    QDir root(dir.path());
    // The chain stops at the first failure and leaves valid false. The program folder has to exist
    // before the link can be put in it.
    valid = root.mkpath(QStringLiteral("program")) && root.mkpath(QStringLiteral("registry"))
        && root.mkpath(QStringLiteral("tmp")) && root.mkpath(QStringLiteral("runtime"))
        && QFile::setPermissions(root.filePath(QStringLiteral("runtime")),
            QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)
        && QFile::link(QStringLiteral(VEXA_PROGRAM_DIR "/VexaBenchmark"), program());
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
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
    environment.insert(QStringLiteral("VEXA_INSTANCE_DIR"), runtimeDir());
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
    // A new QSettings reads the file as it is made, so values the program has written meanwhile
    // are seen.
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
    // Sorted by name to join the files in a stable order; without a logs folder the list and the
    // text are empty.
    const QStringList files
        = logs.entryList({ QStringLiteral("Render_Test_*") }, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        QFile file(logs.filePath(name));
        if (file.open(QIODevice::ReadOnly))
            text += file.readAll();
    }
    return text;
}

QString ProgramSandbox::runtimeDir() const
{
    return dir.filePath(QStringLiteral("runtime"));
}

bool ProgramSandbox::guardHeld() const
{
    const QByteArray path = QFile::encodeName(runtimeDir() + QStringLiteral("/renderTest.lock"));
    // No O_CREAT: a missing lock file means that nobody holds the guard, and the look must not
    // create it.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK means that another holds the lock. If the attempt succeeds, closing the
    // descriptor gives the lock back. errno is read before close() can change it.
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}
