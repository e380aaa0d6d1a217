#pragma once

#include <QByteArray>
#include <QString>

#include <string>

#include <windows.h>

// The test program started again as a child of its own: "--sleep" waits a minute and ends,
// "--spawn" starts a sleeping grandchild of its own and then sleeps too. Returns the exit code
// when the arguments ask for a child, -1 otherwise.
inline int runAsChild(int argc, char **argv)
{
    if (argc < 2)
        return -1;
    const QByteArray mode(argv[1]);
    if (mode == "--spawn") {
        wchar_t self[MAX_PATH] = {};
        ::GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring command = L"\"" + std::wstring(self) + L"\" --sleep";
        STARTUPINFOW startup = {};
        startup.cb = sizeof(startup);
        PROCESS_INFORMATION started = {};
        if (!::CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                &startup, &started))
            return 2;
        ::CloseHandle(started.hThread);
        ::CloseHandle(started.hProcess);
    } else if (mode != "--sleep") {
        return -1;
    }
    ::Sleep(60000);
    return 0;
}
