#include "platform/windows/usersid.h"

#include "platform/windows/winhandle.h"

#include <QByteArray>

#include <sddl.h>

namespace platform {

QString sidText(PSID sid)
{
    wchar_t *text = nullptr;
    if (!sid || !::ConvertSidToStringSidW(sid, &text))
        return QString();
    const QString result = QString::fromWCharArray(text);
    ::LocalFree(text);
    return result;
}

QString currentUserSid()
{
    static const QString sid = [] {
        HANDLE token = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
            return QString();
        const WinHandle held(token);
        DWORD size = 0;
        ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
        QByteArray buffer(int(size), '\0');
        if (size == 0 || !::GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
            return QString();
        return sidText(reinterpret_cast<TOKEN_USER *>(buffer.data())->User.Sid);
    }();
    return sid;
}

QString currentUserName()
{
    wchar_t name[257] = {};
    DWORD size = 257;
    if (!::GetUserNameW(name, &size))
        return currentUserSid();
    return QString::fromWCharArray(name);
}

} // namespace platform
