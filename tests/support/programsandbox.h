#pragma once

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>
#include <QVariant>

// A folder of its own from which a test starts the built program: a link to the program (so
// that its log folder, beside what it was started as, lands here), its registry store, its
// temporary folder and its runtime folder. The runtime folder also holds the single-instance
// guard, so an instance started here meets only the instances of the same sandbox.
class ProgramSandbox
{
public:
    ProgramSandbox();
    // In parent rather than the test's temporary folder, which may lie inside a folder that
    // only its owner can enter: for a sandbox that another user must reach.
    explicit ProgramSandbox(const QString &parent);
    ProgramSandbox(const ProgramSandbox &) = delete;
    ProgramSandbox &operator=(const ProgramSandbox &) = delete;

    bool isValid() const { return valid; }
    QString root() const { return dir.path(); }
    // The program as the test starts it: argv[0] names the sandbox's folder.
    QString program() const;
    QString registryDir() const;
    QProcessEnvironment environment() const;

    // The current user's hive of the registry store.
    QString userHivePath() const;
    bool hasUserHive() const;
    // A value under the renderer's uninstall key; invalid when absent.
    QVariant uninstallValue(const QString &name) const;
    void setUninstallValue(const QString &name, const QVariant &value) const;

    // Everything the program wrote to its INFO log files so far.
    QByteArray logText() const;

    QString runtimeDir() const;
    // Whether an instance started here holds the single-instance guard, seen by trying the lock
    // as a third party.
    bool guardHeld() const;

private:
    void make();

    QTemporaryDir dir;
    bool valid = false;
};
