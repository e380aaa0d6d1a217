#pragma once

#include <QString>

#include <string>

#include <windows.h>

namespace platform {

// A handle of the system's that is closed however its holder leaves, and with it whatever the
// handle holds (a lock, a mutex, a job and the processes in it).
class WinHandle
{
public:
    WinHandle() = default;
    explicit WinHandle(HANDLE opened)
        : handle(opened == INVALID_HANDLE_VALUE ? nullptr : opened)
    { }
    WinHandle(const WinHandle &) = delete;
    WinHandle &operator=(const WinHandle &) = delete;
    ~WinHandle() { reset(); }
    void reset(HANDLE other = nullptr)
    {
        if (handle)
            ::CloseHandle(handle);
        handle = other == INVALID_HANDLE_VALUE ? nullptr : other;
    }
    HANDLE get() const { return handle; }
    // The handle, no longer closed by this object.
    HANDLE release()
    {
        HANDLE taken = handle;
        handle = nullptr;
        return taken;
    }
    explicit operator bool() const { return handle != nullptr; }

private:
    HANDLE handle = nullptr;
};

// The system's text for an error code, without its line end.
QString systemErrorText(DWORD error);

// A path as the wide-character calls take it: native separators, NUL-terminated.
std::wstring nativePath(const QString &path);

} // namespace platform
