#include "platform/linux/pciids.h"

#include "platform/boundedfile.h"
#include "platform/linux/hostsettings.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include <string>

#include <dlfcn.h>
#include <fcntl.h>
#include <pci/pci.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <glog/logging.h>

namespace platform::pciids {

namespace {

// The library is loaded only when a name is asked for, and let go again at once: a run needs it
// for a moment, and it brings udev and zlib along. It is loaded before the child process starts,
// so that the child only calls it.
class PciLibrary
{
public:
    PciLibrary()
        : handle(dlopen("libpci.so.3", RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle)
            return;
        alloc = reinterpret_cast<Alloc>(dlsym(handle, "pci_alloc"));
        lookupName = reinterpret_cast<LookupName>(dlsym(handle, "pci_lookup_name"));
        setNameListPath
            = reinterpret_cast<SetNameListPath>(dlsym(handle, "pci_set_name_list_path"));
    }
    PciLibrary(const PciLibrary &) = delete;
    PciLibrary &operator=(const PciLibrary &) = delete;
    ~PciLibrary()
    {
        if (handle)
            dlclose(handle);
    }

    bool usable() const { return alloc && lookupName && setNameListPath; }

    using Alloc = pci_access *(*)();
    using LookupName = char *(*)(pci_access *, char *, int, int, ...);
    using SetNameListPath = void (*)(pci_access *, char *, int);

    Alloc alloc = nullptr;
    LookupName lookupName = nullptr;
    SetNameListPath setNameListPath = nullptr;

private:
    void *handle;
};

// The library reports a database it cannot parse through a callback that must not return: it
// jumps back to the lookup, which then counts the database as unreadable.
thread_local std::jmp_buf *unreadableDatabase = nullptr;

// The library's callback type carries the compiler's own no-return attribute, which clang, unlike
// gcc, does not take from the standard one.
__attribute__((noreturn)) void onError(char *, ...)
{
    std::longjmp(*unreadableDatabase, 1);
}

void onMessage(char *, ...) { }

// Only the local database answers: no udev hardware database, no DNS, no cache in the user's
// home folder, so that a name depends on the database alone.
constexpr int lookupFlags = PCI_LOOKUP_NO_NUMBERS | PCI_LOOKUP_NO_HWDB;

QString nameText(const char *name)
{
    return name ? QString::fromUtf8(name, static_cast<int>(qstrnlen(name, 256))).simplified()
                : QString();
}

// Writes the whole buffer; false when the reader went away.
bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= size_t(written);
    }
    return true;
}

// The longest the lookup may take: the database is read in well under a second; a database
// that never ends or a library that hangs must not hold up the run.
constexpr int answerTimeoutMs = 3000;

// In the child, first of all: it dies with the benchmark, and holds nothing of the benchmark's
// (its instance lock, its log, its sockets) but the pipe it answers on, which becomes descriptor
// 3. False when the benchmark is gone already.
bool detachChild(pid_t parent, int fd)
{
    if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
        return false;
    if (fd != 3 && ::dup2(fd, 3) != 3)
        return false;
    const int nothing = ::open("/dev/null", O_RDWR);
    if (nothing < 0)
        return false;
    for (int standard = 0; standard < 3; ++standard) {
        if (::dup2(nothing, standard) != standard)
            return false;
    }
    if (::close_range(4, ~0U, 0) != 0) {
        const long limit = ::sysconf(_SC_OPEN_MAX);
        for (long other = 4; other < (limit > 0 ? limit : 1024); ++other)
            ::close(int(other));
    }
    return true;
}

// Milliseconds of a monotonic clock.
qint64 nowMs()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Reads the child's answer until it closes the pipe, at most `limit` bytes and until the
// deadline. False when the deadline passed first.
bool readAnswer(int fd, int limit, QByteArray &answer)
{
    const qint64 deadline = nowMs() + answerTimeoutMs;
    char buffer[4096];
    while (answer.size() <= limit) {
        const qint64 left = deadline - nowMs();
        if (left <= 0)
            return false;
        pollfd ready = { fd, POLLIN, 0 };
        const int polled = ::poll(&ready, 1, int(left));
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled == 0)
            return false;
        if (polled < 0)
            break;
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        answer.append(buffer, int(got));
    }
    return true;
}

// In the child: looks the devices up and writes "1" and each vendor and device name ended by a
// NUL to the pipe, or "0" when the database cannot be read. Uses nothing of Qt.
[[noreturn]] void answerInChild(
    const PciLibrary &library, const QByteArray &path, const QVector<Ids> &devices, int fd)
{
    pci_access *access = library.alloc();
    if (!access) {
        writeAll(fd, "0", 1);
        ::_exit(0);
    }
    access->error = onError;
    access->warning = onMessage;
    access->debug = onMessage;
    access->id_lookup_mode = 0;
    if (!path.isEmpty())
        library.setNameListPath(access, strdup(path.constData()), 1);

    // Nothing that needs unwinding lives between here and the jump back.
    std::jmp_buf jump;
    unreadableDatabase = &jump;
    std::string answer = "1";
    if (setjmp(jump) == 0) {
        for (const Ids &ids : devices) {
            char vendor[256] = {};
            char device[256] = {};
            const char *vendorName = library.lookupName(
                access, vendor, sizeof vendor, PCI_LOOKUP_VENDOR | lookupFlags, ids.vendor);
            const char *deviceName = library.lookupName(access, device, sizeof device,
                PCI_LOOKUP_DEVICE | lookupFlags, ids.vendor, ids.device);
            answer.append(vendorName ? vendorName : "").push_back('\0');
            answer.append(deviceName ? deviceName : "").push_back('\0');
        }
        if (access->id_load_failed != 0)
            answer = "0";
    } else {
        answer = "0";
    }
    writeAll(fd, answer.data(), answer.size());
    ::_exit(0);
}

// The library reads the whole database into memory, a couple of MB for a moment: it does so in
// a child process of its own, so that the benchmark's own memory never holds it (and a database
// that breaks the library cannot break the benchmark).
bool lookUpUncached(const QByteArray &path, const QVector<Ids> &devices, QVector<Names> &names)
{
    names = QVector<Names>(devices.size());
    const PciLibrary library;
    if (!library.usable())
        return false;
    // The database is read by the library in the child; what is not a plain file there (a FIFO, a
    // device) could hold it forever.
    struct stat status = {};
    if (!path.isEmpty() && (::stat(path.constData(), &status) != 0 || !S_ISREG(status.st_mode))) {
        LOG(INFO) << "PCI ID database " << path.constData()
                  << " is not a readable file; cards are named by their IDs";
        return false;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return false;
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        if (!detachChild(parent, pipe[1]))
            ::_exit(1);
        answerInChild(library, path, devices, 3);
    }
    ::close(pipe[1]);
    QByteArray answer;
    if (child > 0) {
        // Two names of at most 256 bytes per device, and the mark.
        const int limit = 1 + devices.size() * 2 * 257;
        if (!readAnswer(pipe[0], limit, answer)) {
            LOG(INFO) << "PCI ID database gave no answer within " << answerTimeoutMs
                      << " ms; cards are named by their IDs";
            answer.clear();
        }
        // Ended whatever it is doing: a child that answered is done, one that did not is not
        // waited for any longer.
        ::kill(child, SIGKILL);
        int ended = 0;
        while (::waitpid(child, &ended, 0) < 0 && errno == EINTR) { }
    }
    ::close(pipe[0]);

    const QList<QByteArray> parts = answer.mid(1).split('\0');
    if (!answer.startsWith('1') || parts.size() != devices.size() * 2 + 1)
        return false;
    for (int i = 0; i < devices.size(); ++i) {
        names[i].vendor = nameText(parts.at(2 * i).constData());
        names[i].device = nameText(parts.at(2 * i + 1).constData());
    }
    return true;
}

} // namespace

bool lookUp(const QVector<Ids> &devices, QVector<Names> &names)
{
    // The database is large and read whole; a run asks about the same devices several times.
    struct Answer
    {
        bool read = false;
        QVector<Names> names;
    };
    static QHash<QString, Answer> answers;
    const QByteArray path = QFile::encodeName(settings::pciIdsPath());
    QString key = QString::fromLocal8Bit(path);
    for (const Ids &ids : devices)
        key += QStringLiteral(" %1:%2").arg(ids.vendor).arg(ids.device);
    auto found = answers.constFind(key);
    if (found == answers.constEnd()) {
        Answer answer;
        // A named pipe or a device as the database would keep the library reading for ever.
        const QString problem
            = path.isEmpty() ? QString() : regularFileProblem(QFile::decodeName(path));
        if (!problem.isEmpty())
            answer.names = QVector<Names>(devices.size());
        else
            answer.read = lookUpUncached(path, devices, answer.names);
        found = answers.insert(key, answer);
    }
    names = found->names;
    return found->read;
}

} // namespace platform::pciids
