#pragma once

#include <QString>

namespace platform {

// The benchmark runs once per user at a time: closing one instance's window ends every renderer
// of the user, so a second instance would stop the first one's render. The guard is a lock that
// the system itself drops with its holder, however that ends, so a killed instance leaves
// nothing that a later start could take for a running one.
class InstanceGuard
{
public:
    enum class Outcome {
        Taken, // this instance holds the guard until the object goes
        HeldElsewhere, // another instance of the user runs
        Unavailable, // the guard's folder cannot be used; the start goes on without it
    };

    InstanceGuard() = default;
    InstanceGuard(const InstanceGuard &) = delete;
    InstanceGuard &operator=(const InstanceGuard &) = delete;
    ~InstanceGuard();

    // Tests for a holder and takes the guard in one step, so that two starts at the same moment
    // never both run. The folder must be the user's own and writable by no one else; why tells
    // what was wrong when the outcome is Unavailable.
    Outcome acquire(const QString &folder, QString *why);

private:
    int descriptor = -1;
};

// The user's own folder that the guard lives in when no setting names one: the same for every
// shell and session of the user, whatever their temporary folder. The session's runtime folder
// (XDG_RUNTIME_DIR) when it is the user's own, else the system's runtime folder for the user,
// else a folder named after the user's number in the system's temporary folder.
QString defaultInstanceFolder();

} // namespace platform
