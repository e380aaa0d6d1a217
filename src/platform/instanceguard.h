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

    // The guard of the user, whatever the environment of the start: two places, both taken by
    // every start, and a start that finds either held by the user is the second. The lock file
    // in lockFolder (the user's runtime folder; empty where there is none) is met by every start
    // of the user that sees the folder, whatever its network; the name, which needs no folder
    // (on Linux in the system's abstract socket namespace, which belongs to the network; on
    // Windows a named mutex in the user's session), by every start that sees the name, whatever
    // its folders. A holder of the name is asked who it is: another user's program, which anyone
    // may start first, is no instance, and the lock alone guards then; without a lock, or when
    // no one can say who holds the name, no guard can be had.
    Outcome acquireNamed(const QString &name, const QString &lockFolder, QString *why);

    // Where the guard is held ("@name" for the abstract name, the lock file's path); empty
    // while it is not.
    QString place() const { return where; }
    // Why the guard is held in fewer places than it was asked for; empty when in all of them.
    QString note() const { return shortfall; }

private:
    enum class NameHolder { None, Self, User, OtherUser, Unknown, Failed };
    NameHolder takeName(const QByteArray &name, QString *why);

    NativeHandle held = noNativeHandle; // the lock file
    NativeHandle nameHeld = noNativeHandle; // what holds the name
    QString where;
    QString shortfall;
    // The holder of the name takes each knock at it and lets it go again, so that the waiting
    // room of the name never fills.
    std::unique_ptr<QSocketNotifier> knocks;
};

// The name of the current user's guard: the same for every shell and session of the user, and
// in a user namespace of the user's own.
QString userGuardName();
// The system's runtime folder of the current user (on Linux /run/user/<uid>, with the user's
// number outside any user namespace of theirs; Windows has none), made by the system for the
// user alone, when it is there and is; else empty.
QString userRuntimeFolder();

} // namespace platform
