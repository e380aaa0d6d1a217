#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace testsupport {

// Writes text to a file, creating its folder; returns false when it could not.
bool writeFile(const QString &path, const QByteArray &content);
QByteArray readFile(const QString &path);

// Lets a test that submits from its own process find the program's network module, which lies
// in the program folder beside the program.
void findProgramModules();

// Draws with the fonts the program draws with: its substitutes for the Windows fonts its style
// sheets name. Called before the first window of a test is made.
void useProgramFonts();

// A picture of the window for a reviewer, saved as VEXA_SCREENSHOT_DIR/<name>.png when that
// variable is set, in the program's fonts.
void screenshot(QWidget &window, const QString &name);

// The libraries the benchmark's own process loaded at run time, from the dynamic linker's account
// of each process of a start (LD_DEBUG=files with LD_DEBUG_OUTPUT=accountPrefix, one file a
// process: the launcher, the renderer and 7-Zip keep their own). One entry saying that no
// account named the benchmark when none did.
QStringList benchmarkLoadedLibraries(const QString &accountPrefix);

// Whether the test runs in a PID namespace of its own, under the namespace's first process that
// the test build gives it: only there may it end a benchmark window, which kills every renderer
// by name, the user's too.
bool inOwnPidNamespace();

} // namespace testsupport

// Skips the test where it does not run in a PID namespace of its own.
#define VEXA_REQUIRE_OWN_PID_NAMESPACE()                                                           \
    do {                                                                                           \
        if (!testsupport::inOwnPidNamespace())                                                     \
            QSKIP(                                                                                 \
                "This test ends benchmark windows, which kill every renderer process of the "      \
                "user by name: it runs only in a PID namespace of its own, which ctest gives it "  \
                "where the machine allows one");                                                   \
    } while (false)
