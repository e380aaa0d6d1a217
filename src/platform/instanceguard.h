#pragma once

#include "platform/nativehandle.h"

#include <QString>

#include <memory>

class QSocketNotifier;

namespace platform {

// The benchmark runs once per user at a time: closing one instance's window ends every renderer
// of the user, so a second instance would stop the first one's render. The guard is something
// the system itself drops with its holder, however that ends, so a killed instance leaves
// nothing that a later start could take for a running one. It is never inherited by the
// programs the benchmark starts: a launcher left running must not keep the next start out.
class InstanceGuard
{
public:
    enum class Outcome {
        Taken, // this instance holds the guard until the object goes
        HeldElsewhere, // another instance of the user runs
        Unavailable, // no guard can be had; why tells what stood in the way
    };

    InstanceGuard();
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;
    ~InstanceGuard();

    // The guard as a lock file in the folder. Tests for a holder and takes the guard in one
    // step, so that two starts at the same moment never both run. The folder must be the user's
    // own and writable by no one else, and the lock file in it a regular file (not a folder, a
    // link or a pipe); a missing folder is made for the user alone.
    Outcome acquire(const QString &folder, QString *why);

    // The guard of the user, whatever the environment of the start (runtime and temporary
    // folders, home), which needs no folder: on Linux a name in the system's abstract socket
    // namespace, on Windows a named mutex in the user's session.
    // A holder of the name is asked who it is; when it is another user's program, which anyone
    // may start first, the guard is the lock file in fallbackFolder instead, a folder no one
    // else can take (empty for none).
    Outcome acquireNamed(const QString &name, const QString &fallbackFolder, QString *why);

    // Where the guard is held ("@name" for the abstract name, the lock file's path); empty
    // while it is not.
    QString place() const { return where; }

private:
    NativeHandle held = noNativeHandle;
    QString where;
    // The holder of the name takes each knock at it and lets it go again, so that the waiting
    // room of the name never fills.
    std::unique_ptr<QSocketNotifier> knocks;
};

// The name of the current user's guard: the same for every shell and session of the user.
QString userGuardName();
// The system's runtime folder of the current user (on Linux /run/user/<uid>; Windows has none),
// made by the system for the
// user alone, when it is there and is; else empty.
QString userRuntimeFolder();

} // namespace platform
