#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The command line read as the flag library reads it, before the library does: whatever it
// would refuse with its own message and exit is refused in the program's words instead.
namespace flagcheck {

struct Flags
{
    // The flag library's type of a known flag ("bool", "int32", "string", ...); empty for a
    // name the program does not know.
    std::function<QString(const QString &name)> typeOf;
    // Whether the flag takes this value; the flag then holds it, as the library's own reading
    // of the same line leaves it.
    std::function<bool(const QString &name, const QString &value)> takes;
};

// What is wrong with the program's own arguments (without its name), said after
// "<command>: "; empty when the flag library takes them all. A word that is not a flag is
// wrong too: the program takes flags only. The flags that read further flags from files or
// the environment are left to the library.
QString problem(const QStringList &arguments, const Flags &flags);

// The flags of the flag library this program links.
Flags libraryFlags();

} // namespace flagcheck
