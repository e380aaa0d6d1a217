#include "platform/pciids.h"

#include "platform/settings.h"

#include <QByteArray>
#include <QFile>
#include <QHash>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>
#include <pci/pci.h>

namespace platform::pciids {

namespace {

// The library is loaded only when a name is asked for, and let go again at once: a run needs it
// for a moment, and it brings udev and zlib along.
class PciLibrary
{
public:
    PciLibrary()
        : handle(dlopen("libpci.so.3", RTLD_NOW | RTLD_LOCAL))
    {
        if (!handle)
            return;
        alloc = reinterpret_cast<Alloc>(dlsym(handle, "pci_alloc"));
        cleanup = reinterpret_cast<Cleanup>(dlsym(handle, "pci_cleanup"));
        lookupName = reinterpret_cast<LookupName>(dlsym(handle, "pci_lookup_name"));
        setNameListPath = reinterpret_cast<SetNameListPath>(dlsym(handle, "pci_set_name_list_path"));
    }
    PciLibrary(const PciLibrary &) = delete;
    PciLibrary &operator=(const PciLibrary &) = delete;
    ~PciLibrary()
    {
        if (handle)
            dlclose(handle);
    }

    bool usable() const { return alloc && cleanup && lookupName && setNameListPath; }

    using Alloc = pci_access *(*)();
    using Cleanup = void (*)(pci_access *);
    using LookupName = char *(*)(pci_access *, char *, int, int, ...);
    using SetNameListPath = void (*)(pci_access *, char *, int);

    Alloc alloc = nullptr;
    Cleanup cleanup = nullptr;
    LookupName lookupName = nullptr;
    SetNameListPath setNameListPath = nullptr;

private:
    void *handle;
};

// The library reports a database it cannot parse through a callback that must not return: it
// jumps back to the lookup, which then counts the database as unreadable.
thread_local std::jmp_buf *unreadableDatabase = nullptr;

[[noreturn]] void onError(char *, ...)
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

bool lookUpUncached(const QByteArray &path, const QVector<Ids> &devices, QVector<Names> &names)
{
    const PciLibrary library;
    if (!library.usable())
        return false;
    pci_access *access = library.alloc();
    if (!access)
        return false;
    access->error = onError;
    access->warning = onMessage;
    access->debug = onMessage;
    access->id_lookup_mode = 0;
    if (!path.isEmpty())
        library.setNameListPath(access, strdup(path.constData()), 1);

    // Nothing that needs unwinding lives between here and the jump back.
    std::jmp_buf jump;
    unreadableDatabase = &jump;
    bool read = false;
    QVector<Names> found(devices.size());
    if (setjmp(jump) == 0) {
        for (int i = 0; i < devices.size(); ++i) {
            char vendor[256] = {};
            char device[256] = {};
            const int vendorId = devices.at(i).vendor;
            const int deviceId = devices.at(i).device;
            found[i].vendor = nameText(library.lookupName(
                access, vendor, sizeof vendor, PCI_LOOKUP_VENDOR | lookupFlags, vendorId));
            found[i].device = nameText(library.lookupName(access, device, sizeof device,
                PCI_LOOKUP_DEVICE | lookupFlags, vendorId, deviceId));
        }
        read = access->id_load_failed == 0;
    }
    unreadableDatabase = nullptr;
    library.cleanup(access);
    names = read ? found : QVector<Names>(devices.size());
    return read;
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
        answer.read = lookUpUncached(path, devices, answer.names);
        found = answers.insert(key, answer);
    }
    names = found->names;
    return found->read;
}

} // namespace platform::pciids
