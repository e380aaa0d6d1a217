// The renderer's launcher on Windows: starts vexa_immerse.exe from its own folder on the scene it
// is given, waits for it and ends with it. The renderer never outlives the launcher: it runs in a
// job of the launcher's that ends it when the launcher's handle closes, however the launcher
// ends (taskkill /F included).
//
//   vexa_launcher.exe -startOption=1 -startFile=<scene file> -renderOutputDir=<folder>
#include <windows.h>

#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

namespace {

bool startsWith(const wchar_t *text, const wchar_t *prefix)
{
    return std::wcsncmp(text, prefix, std::wcslen(prefix)) == 0;
}

int usage(const char *why)
{
    std::fprintf(stderr,
        "vexa_launcher: %s\n"
        "usage: vexa_launcher -startOption=1 -startFile=<scene file> "
        "-renderOutputDir=<folder>\n",
        why);
    return 2;
}

std::wstring ownFolder()
{
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return {};
        if (n < buffer.size()) {
            const std::wstring path(buffer.data(), n);
            return path.substr(0, path.find_last_of(L"\\/"));
        }
        if (buffer.size() > 32768)
            return {};
        buffer.resize(buffer.size() * 2);
    }
}

// One argument as the C runtime's parser reads it back: quoted when it holds a space, a tab or a
// quote, with the backslashes before a quote doubled.
std::wstring quoted(const std::wstring &argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos)
        return argument;
    std::wstring out = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"')
            out.append(backslashes * 2 + 1, L'\\');
        else
            out.append(backslashes, L'\\');
        backslashes = 0;
        out.push_back(c);
    }
    out.append(backslashes * 2, L'\\');
    out.push_back(L'"');
    return out;
}

} // namespace

int main()
{
    int argc = 0;
    wchar_t **argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return usage("cannot read the command line");
    bool option = false, scene = false, output = false;
    for (int i = 1; i < argc; ++i) {
        if (std::wcscmp(argv[i], L"-startOption=1") == 0)
            option = true;
        else if (startsWith(argv[i], L"-startFile=") && argv[i][11])
            scene = true;
        else if (startsWith(argv[i], L"-renderOutputDir=") && argv[i][17])
            output = true;
        else
            return usage("unknown argument");
    }
    if (!option || !scene || !output)
        return usage("-startOption=1, a scene file and an output folder are needed");

    const std::wstring folder = ownFolder();
    if (folder.empty())
        return usage("cannot find the launcher's own folder");
    const std::wstring renderer = folder + L"\\vexa_immerse.exe";
    if (GetFileAttributesW(renderer.c_str()) == INVALID_FILE_ATTRIBUTES) {
        std::fprintf(stderr, "vexa_launcher: cannot run %ls: it is missing\n", renderer.c_str());
        return 127;
    }

    std::wstring commandLine = quoted(renderer);
    for (int i = 1; i < argc; ++i)
        commandLine += L" " + quoted(argv[i]);
    LocalFree(argv);

    HANDLE job = CreateJobObjectW(nullptr, nullptr);
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!job
        || !SetInformationJobObject(
            job, JobObjectExtendedLimitInformation, &limits, sizeof limits)) {
        std::fprintf(
            stderr, "vexa_launcher: cannot make the renderer's job (%lu)\n", GetLastError());
        return 127;
    }

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::vector<wchar_t> writable(commandLine.begin(), commandLine.end());
    writable.push_back(L'\0');
    // Suspended until it is in the job, so that nothing it starts escapes it.
    if (!CreateProcessW(renderer.c_str(), writable.data(), nullptr, nullptr, TRUE, CREATE_SUSPENDED,
            nullptr, nullptr, &startup, &process)) {
        std::fprintf(stderr, "vexa_launcher: cannot start the renderer (%lu)\n", GetLastError());
        return 127;
    }
    if (!AssignProcessToJobObject(job, process.hProcess)) {
        std::fprintf(
            stderr, "vexa_launcher: cannot put the renderer in its job (%lu)\n", GetLastError());
        TerminateProcess(process.hProcess, 127);
        return 127;
    }
    ResumeThread(process.hThread);
    CloseHandle(process.hThread);

    if (WaitForSingleObject(process.hProcess, INFINITE) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "vexa_launcher: lost the renderer (%lu)\n", GetLastError());
        return 1;
    }
    DWORD code = 1;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hProcess);
    return int(code);
}
