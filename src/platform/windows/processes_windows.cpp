#include "platform/processes.h"

#include "platform/windows/winhandle.h"

#include <QProcess>

#include <tlhelp32.h>

namespace platform {

QStringList runningImageNames()
{
    QStringList names;
    const WinHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snapshot)
        return names;
    PROCESSENTRY32W entry = {};
    entry.dwSize = sizeof(entry);
    for (BOOL more = ::Process32FirstW(snapshot.get(), &entry); more;
         more = ::Process32NextW(snapshot.get(), &entry)) {
        // The name is NUL-terminated within its array; a name that fills it is cut there.
        const int length = int(wcsnlen(entry.szExeFile, MAX_PATH));
        names.append(QString::fromWCharArray(entry.szExeFile, length));
    }
    return names;
}

void killByImageNames(const QStringList &imageNames)
{
    if (imageNames.isEmpty())
        return;
    QStringList arguments { QStringLiteral("/F") };
    for (const QString &name : imageNames)
        arguments << QStringLiteral("/IM") << name;
    QProcess::startDetached(QStringLiteral("taskkill"), arguments);
}

} // namespace platform
