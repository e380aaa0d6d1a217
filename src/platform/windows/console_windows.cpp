#include "platform/console.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

// A program of the GUI subsystem gets no console of its own. Started by a script or a test, it
// inherits the pipe or file its starter reads as its standard output: that is where its lines
// go. Started from a command prompt, it attaches to the prompt's console; from a shortcut, it
// makes one.
namespace {

DWORD consoleError = 0;
// The standard output handed over at start, when it is a pipe or a file.
HANDLE inheritedOutput = nullptr;

bool isPipeOrFile(HANDLE handle)
{
    if (handle == nullptr || handle == INVALID_HANDLE_VALUE)
        return false;
    const DWORD type = ::GetFileType(handle);
    return type == FILE_TYPE_PIPE || type == FILE_TYPE_DISK;
}

// The C library's stream writes through the handle, unbuffered, so that each line is there as
// soon as it is printed.
void bindStream(FILE *stream, int descriptor, HANDLE handle)
{
    const int opened = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_WRONLY | _O_BINARY);
    if (opened < 0)
        return;
    if (opened != descriptor) {
        _dup2(opened, descriptor);
        _close(opened);
    }
    std::setvbuf(stream, nullptr, _IONBF, 0);
}

} // namespace

namespace platform {

void prepareStandardStreams()
{
    const HANDLE output = ::GetStdHandle(STD_OUTPUT_HANDLE);
    if (isPipeOrFile(output)) {
        inheritedOutput = output;
        bindStream(stdout, 1, output);
    }
    const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
    if (isPipeOrFile(error))
        bindStream(stderr, 2, error);
}

bool attachParentConsole()
{
    if (inheritedOutput)
        return true;
    if (::AttachConsole(ATTACH_PARENT_PROCESS))
        return true;
    consoleError = ::GetLastError();
    return false;
}

unsigned long lastConsoleError()
{
    return consoleError;
}

void allocConsole(const QString &title)
{
    ::AllocConsole();
    ::SetConsoleTitleW(reinterpret_cast<const wchar_t *>(title.utf16()));
}

void reopenStandardOutputOnConsole()
{
    if (inheritedOutput)
        return;
    if (std::freopen("CONOUT$", "w", stdout))
        std::setvbuf(stdout, nullptr, _IONBF, 0);
}

void freeConsole()
{
    ::FreeConsole();
}

int standardErrorColumns()
{
    CONSOLE_SCREEN_BUFFER_INFO info = {};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_ERROR_HANDLE), &info))
        return 0;
    return qMax(0, int(info.srWindow.Right) - int(info.srWindow.Left) + 1);
}

// Windows' console reflows the lines it shows when its window is resized.
int terminalResizedNotice()
{
    return -1;
}

void takeTerminalResizedNotices() { }

bool standardErrorIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

} // namespace platform
