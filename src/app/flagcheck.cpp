/*
 * Walks the arguments once, from left to right, and returns a message for the first one that does
 * not fit, or an empty string when all do. Each name is looked up through the two callbacks in
 * Flags, so the walk itself does not depend on gflags; libraryFlags supplies the callbacks that
 * do. Checking a value also sets the flag, so flags ahead of a refused argument already hold their
 * new values when the message comes back.
 */
#include "app/flagcheck.h"

#include <gflags/gflags.h>

namespace flagcheck {

namespace {

// The flags that the library answers by reading more flags, from a file or the environment.
bool readsMoreFlags(const QString &name)
{
    return name == QLatin1String("flagfile") || name == QLatin1String("fromenv")
        || name == QLatin1String("tryfromenv");
}

QString valueRefused(const QString &flag, const QString &type, const QString &value)
{
    if (type == QLatin1String("bool"))
        return QStringLiteral("%1 is a switch: give it alone, or as %1=true or %1=false, not "
                              "'%2'")
            .arg(flag, value);
    if (type == QLatin1String("double"))
        return QStringLiteral("%1 takes a number, not '%2'").arg(flag, value);
    // Of the types left here, all but string are taken to be integers.
    if (type != QLatin1String("string"))
        return QStringLiteral("%1 takes a whole number, not '%2'").arg(flag, value);
    return QStringLiteral("%1 does not take '%2'").arg(flag, value);
}

} // namespace

QString problem(const QStringList &arguments, const Flags &flags)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments.at(i);
        if (argument == QLatin1String("--")) {
            if (i + 1 < arguments.size())
                return QStringLiteral("'%1' is not a flag").arg(arguments.at(i + 1));
            return QString();
        }
        if (!argument.startsWith(QLatin1Char('-')) || argument == QLatin1String("-"))
            return QStringLiteral("'%1' is not a flag").arg(argument);
        // One dash or two introduce a flag alike. The first equals sign ends the name, so
        // "--outputPath=a=b" gives the value "a=b".
        const QString body = argument.mid(argument.startsWith(QLatin1String("--")) ? 2 : 1);
        const int equals = body.indexOf(QLatin1Char('='));
        const QString name = equals < 0 ? body : body.left(equals);
        const QString given = QStringLiteral("--") + name;
        // The full name is looked up first, so a flag whose own name starts with "no" is not
        // mistaken for a negated switch. "--nojson" is unknown as it stands, but "json" is a bool,
        // so it passes.
        QString type = flags.typeOf(name);
        if (type.isEmpty() && name.startsWith(QLatin1String("no"))
            && flags.typeOf(name.mid(2)) == QLatin1String("bool")) {
            if (equals >= 0)
                return QStringLiteral("%1 takes no value").arg(given);
            continue;
        }
        if (type.isEmpty())
            return QStringLiteral("unknown flag '%1'").arg(given);
        if (readsMoreFlags(name))
            continue;
        QString value;
        if (equals >= 0) {
            value = body.mid(equals + 1);
        } else if (type == QLatin1String("bool")) {
            value = QStringLiteral("true");
        } else if (i + 1 < arguments.size() && arguments.at(i + 1) != QLatin1String("--")) {
            // The next word is consumed even if it starts with a dash: "--outputPath --json" makes
            // "--json" the folder.
            value = arguments.at(++i);
        } else {
            return QStringLiteral("%1 needs a value").arg(given);
        }
        if (!flags.takes(name, value))
            return valueRefused(given, type, value);
    }
    return QString();
}

Flags libraryFlags()
{
    Flags flags;
    flags.typeOf = [](const QString &name) {
        gflags::CommandLineFlagInfo info;
        if (!gflags::GetCommandLineFlagInfo(name.toLocal8Bit().constData(), &info))
            return QString();
        return QString::fromStdString(info.type);
    };
    flags.takes = [](const QString &name, const QString &value) {
        // gflags returns an empty string when it refuses the name or value.
        return !gflags::SetCommandLineOption(
            name.toLocal8Bit().constData(), value.toLocal8Bit().constData())
                    .empty();
    };
    return flags;
}

} // namespace flagcheck
