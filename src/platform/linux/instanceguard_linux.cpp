#include "platform/instanceguard.h"

#include <QFile>
#include <QSocketNotifier>
#include <QVector>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <linux/sock_diag.h>
#include <linux/unix_diag.h>
#include <netinet/tcp.h>
#include <optional>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char lockName[] = "renderTest.lock";

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A folder that only this user can change: anyone else who could would be able to take the
// guard away or put one of their own in its place.
bool isOwnPrivateFolder(const QString &folder, QString *why)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(folder).constData(), &info) != 0) {
        if (why)
            *why = folder + QStringLiteral(": ") + systemError(errno);
        return false;
    }
    QString problem;
    if (!S_ISDIR(info.st_mode))
        problem = QStringLiteral("not a folder");
    else if (info.st_uid != ::geteuid())
        problem = QStringLiteral("owned by another user (uid %1)").arg(uint(info.st_uid));
    else if (info.st_mode & (S_IWGRP | S_IWOTH))
        problem = QStringLiteral("writable by other users");
    if (problem.isEmpty())
        return true;
    if (why)
        *why = folder + QStringLiteral(": ") + problem;
    return false;
}

// The address of a name in the abstract namespace: a NUL, then the name, without an end.
socklen_t abstractAddress(const QByteArray &name, sockaddr_un *address)
{
    std::memset(address, 0, sizeof *address);
    address->sun_family = AF_UNIX;
    std::memcpy(address->sun_path + 1, name.constData(), size_t(name.size()));
    return socklen_t(offsetof(sockaddr_un, sun_path) + 1 + size_t(name.size()));
}

void pause(long milliseconds)
{
    const timespec wait { 0, milliseconds * 1000000L };
    ::nanosleep(&wait, nullptr);
}

// The users whose sockets are bound to the name in this network, as the system's socket
// report tells (Linux 5.3 and later): a holder that does not listen, or whose waiting room is
// full, cannot be asked itself. Nothing when the system cannot tell.
std::optional<QVector<uid_t>> nameOwners(const QByteArray &name)
{
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return std::nullopt;
    struct
    {
        nlmsghdr header;
        unix_diag_req request;
    } ask = {};
    ask.header.nlmsg_len = sizeof ask;
    ask.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    ask.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    ask.request.sdiag_family = AF_UNIX;
    // Listening and bound sockets only: a knock waiting in the holder's room carries the name
    // too, but belongs to no one yet.
    ask.request.udiag_states = (1U << TCP_LISTEN) | (1U << TCP_CLOSE);
    ask.request.udiag_show = UDIAG_SHOW_NAME | UDIAG_SHOW_UID;
    sockaddr_nl kernel = {};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &ask, sizeof ask, 0, reinterpret_cast<sockaddr *>(&kernel), sizeof kernel)
        != ssize_t(sizeof ask)) {
        ::close(fd);
        return std::nullopt;
    }
    const QByteArray wanted = QByteArray(1, '\0') + name;
    QVector<uid_t> owners;
    bool told = false;
    bool done = false;
    alignas(nlmsghdr) char buffer[32768];
    // A bound on the report read, whatever the number of sockets.
    for (int reads = 0; reads < 4096 && !done; ++reads) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got <= 0)
            break;
        int left = int(got);
        for (auto *message = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(message, left);
             message = NLMSG_NEXT(message, left)) {
            if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR) {
                done = true;
                told = message->nlmsg_type == NLMSG_DONE;
                break;
            }
            if (message->nlmsg_len < NLMSG_LENGTH(sizeof(unix_diag_msg)))
                continue;
            const auto *socketReport = static_cast<const unix_diag_msg *>(NLMSG_DATA(message));
            int attributesLeft = int(message->nlmsg_len - NLMSG_LENGTH(sizeof *socketReport));
            QByteArray bound;
            std::optional<uid_t> owner;
            for (auto *attribute
                 = reinterpret_cast<rtattr *>(const_cast<unix_diag_msg *>(socketReport) + 1);
                 RTA_OK(attribute, attributesLeft);
                 attribute = RTA_NEXT(attribute, attributesLeft)) {
                const auto *data = static_cast<const char *>(RTA_DATA(attribute));
                const int size = int(RTA_PAYLOAD(attribute));
                if (attribute->rta_type == UNIX_DIAG_NAME)
                    bound = QByteArray(data, size);
                else if (attribute->rta_type == UNIX_DIAG_UID && size >= int(sizeof(uint32_t))) {
                    uint32_t uid = 0;
                    std::memcpy(&uid, data, sizeof uid);
                    owner = uid_t(uid);
                }
            }
            if (bound == wanted && owner)
                owners.append(*owner);
        }
    }
    ::close(fd);
    if (!told)
        return std::nullopt;
    return owners;
}

// The user as the namespace above this one knows them: a start in a user namespace of its own
// (unshare -r, a rootless container) is still the same user's, whose guard name and runtime
// folder carry the user's number from outside. The system's map has one line per range:
// "first-inside first-outside count".
uid_t outerUid()
{
    const uid_t inside = ::geteuid();
    QFile map(QStringLiteral("/proc/self/uid_map"));
    if (!map.open(QIODevice::ReadOnly))
        return inside;
    // The map holds at most a few hundred short lines.
    for (const QByteArray &line : map.read(64 * 1024).split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() != 3)
            continue;
        bool ok[3] = {};
        const qulonglong first = fields.at(0).toULongLong(&ok[0]);
        const qulonglong outside = fields.at(1).toULongLong(&ok[1]);
        const qulonglong count = fields.at(2).toULongLong(&ok[2]);
        if (ok[0] && ok[1] && ok[2] && inside >= first && inside - first < count)
            return uid_t(outside + (inside - first));
    }
    return inside;
}

} // namespace

namespace platform {

InstanceGuard::InstanceGuard() = default;

InstanceGuard::~InstanceGuard()
{
    knocks.reset();
    if (nameHeld != noNativeHandle)
        ::close(int(nameHeld));
    if (held != noNativeHandle)
        ::close(int(held));
}

InstanceGuard::Outcome InstanceGuard::acquire(const QString &folder, QString *why)
{
    if (held != noNativeHandle)
        return Outcome::Taken;
    if (folder.isEmpty()) {
        *why = QStringLiteral("no folder for the single-instance guard");
        return Outcome::Unavailable;
    }
    const QByteArray path = QFile::encodeName(folder);
    // A missing folder is made for the user alone; one that exists is used only when it is
    // the user's own already.
    if (::mkdir(path.constData(), 0700) != 0 && errno != EEXIST) {
        *why = folder + QStringLiteral(": ") + systemError(errno);
        return Outcome::Unavailable;
    }
    if (!isOwnPrivateFolder(folder, why))
        return Outcome::Unavailable;

    const QByteArray lockPath = path + '/' + lockName;
    const QString lockFile = QFile::decodeName(lockPath);
    // No link is followed, and a named pipe in the lock's place does not hold the start.
    const int fd = ::open(lockPath.constData(),
        O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK, 0600);
    if (fd < 0) {
        const int error = errno;
        *why = lockFile + QStringLiteral(": ")
            + (error == ELOOP         ? QStringLiteral("a link in the lock file's place")
                    : error == EISDIR ? QStringLiteral("a folder in the lock file's place")
                                      : systemError(error));
        return Outcome::Unavailable;
    }
    struct stat info = {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *why = lockFile + QStringLiteral(": not a regular file");
        return Outcome::Unavailable;
    }
    int result = 0;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Outcome::HeldElsewhere;
        *why = lockFile + QStringLiteral(": ") + systemError(error);
        return Outcome::Unavailable;
    }
    held = fd;
    where = lockFile;
    return Outcome::Taken;
}

InstanceGuard::NameHolder InstanceGuard::takeName(const QByteArray &name, QString *why)
{
    sockaddr_un address;
    const socklen_t length = abstractAddress(name, &address);
    const auto *socketAddress = reinterpret_cast<const sockaddr *>(&address);
    const QString named = QStringLiteral("@") + QString::fromUtf8(name);
    // The name may be let go between a try and the next: then it is tried again.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            *why = named + QStringLiteral(": ") + systemError(errno);
            return NameHolder::Failed;
        }
        if (::bind(fd, socketAddress, length) == 0) {
            if (::listen(fd, SOMAXCONN) != 0) {
                *why = named + QStringLiteral(": ") + systemError(errno);
                ::close(fd);
                return NameHolder::Failed;
            }
            nameHeld = fd;
            knocks = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
            QObject::connect(knocks.get(), &QSocketNotifier::activated, knocks.get(), [fd] {
                int knock = -1;
                while ((knock = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC)) >= 0)
                    ::close(knock);
            });
            return NameHolder::Self;
        }
        if (errno != EADDRINUSE) {
            *why = named + QStringLiteral(": ") + systemError(errno);
            ::close(fd);
            return NameHolder::Failed;
        }
        // Someone holds the name: the one who listens there says who it is.
        if (::connect(fd, socketAddress, length) == 0) {
            ucred holder = {};
            socklen_t size = sizeof holder;
            const bool known = ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &holder, &size) == 0;
            ::close(fd);
            if (known && holder.uid == ::geteuid())
                return NameHolder::User;
            *why = named
                + (known ? QStringLiteral(": held by another user (uid %1)").arg(uint(holder.uid))
                         : QStringLiteral(": held by a program that does not say who it is"));
            return known ? NameHolder::OtherUser : NameHolder::Unknown;
        }
        const int error = errno;
        ::close(fd);
        if (error != ECONNREFUSED && error != EAGAIN) {
            *why = named + QStringLiteral(": ") + systemError(error);
            return NameHolder::Failed;
        }
        // A holder that does not listen, or whose waiting room is full, cannot be asked; the
        // system still knows whose the socket is.
        const std::optional<QVector<uid_t>> owners = nameOwners(name);
        if (owners && !owners->isEmpty()) {
            if (owners->contains(::geteuid()))
                return NameHolder::User;
            *why = named
                + QStringLiteral(": held by another user (uid %1)").arg(uint(owners->first()));
            return NameHolder::OtherUser;
        }
        pause(10);
    }
    *why = named + QStringLiteral(": held by a program that lets no one ask who it is");
    return NameHolder::Unknown;
}

InstanceGuard::Outcome InstanceGuard::acquireNamed(
    const QString &name, const QString &lockFolder, QString *why)
{
    if (held != noNativeHandle || nameHeld != noNativeHandle)
        return Outcome::Taken;
    const QByteArray encoded = name.toUtf8();
    if (encoded.isEmpty() || size_t(encoded.size()) + 1 > sizeof(sockaddr_un::sun_path)) {
        *why = QStringLiteral("the guard's name cannot be used: ") + name;
        return Outcome::Unavailable;
    }
    // The lock first: a start that meets it has not touched the name.
    if (!lockFolder.isEmpty()) {
        const Outcome locked = acquire(lockFolder, why);
        if (locked != Outcome::Taken)
            return locked;
    }
    const QString lockFile = where;
    QString nameWhy;
    const NameHolder holder = takeName(encoded, &nameWhy);
    if (holder == NameHolder::Self) {
        where = QStringLiteral("@") + name
            + (lockFile.isEmpty() ? QString() : QStringLiteral(" and ") + lockFile);
        return Outcome::Taken;
    }
    // Another user's program on the name is no instance: the lock, which no one else can
    // take, guards alone.
    if (holder == NameHolder::OtherUser && held != noNativeHandle) {
        shortfall = nameWhy;
        return Outcome::Taken;
    }
    if (held != noNativeHandle)
        ::close(int(held));
    held = noNativeHandle;
    where.clear();
    if (holder == NameHolder::User)
        return Outcome::HeldElsewhere;
    *why = nameWhy;
    if (holder == NameHolder::OtherUser)
        *why += QStringLiteral("; no folder of the user's alone to hold the guard instead");
    return Outcome::Unavailable;
}

QString userGuardName()
{
    return QStringLiteral("VexaBenchmark-instance-") + QString::number(outerUid());
}

QString userRuntimeFolder()
{
    const QString folder = QStringLiteral("/run/user/") + QString::number(outerUid());
    return isOwnPrivateFolder(folder, nullptr) ? folder : QString();
}

} // namespace platform
