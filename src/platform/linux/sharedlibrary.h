#pragma once

#include <QFile>
#include <QString>

#include <dlfcn.h>

namespace platform {

// A library loaded when the program first needs it, as vendors' and system libraries are that
// the program can do without: its entry points are resolved by name into typed pointers, and a
// library that is absent or lacks one fails softly, with its caller going on without it.
class SharedLibrary
{
public:
    // Whether the library goes with its holder, or stays mapped to the program's end (a library
    // whose own end-of-program cleanup expects to stay).
    enum class Unload { withHolder, never };

    explicit SharedLibrary(const QString &path, Unload unload = Unload::withHolder)
        : handle(dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL))
        , unload(unload)
    { }
    SharedLibrary(const SharedLibrary &) = delete;
    SharedLibrary &operator=(const SharedLibrary &) = delete;
    ~SharedLibrary()
    {
        if (handle && unload == Unload::withHolder)
            dlclose(handle);
    }

    bool loaded() const { return handle != nullptr; }

    // Sets function to the entry point of that name; false, with function null, without it.
    template <typename Function> bool resolve(Function &function, const char *name) const
    {
        function = handle ? reinterpret_cast<Function>(dlsym(handle, name)) : nullptr;
        return function != nullptr;
    }

private:
    void *handle;
    Unload unload;
};

} // namespace platform
