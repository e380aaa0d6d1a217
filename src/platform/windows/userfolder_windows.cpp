#include "platform/userfolder.h"

#include "platform/windows/usersid.h"
#include "platform/windows/winhandle.h"

#include <QDir>
#include <QFileInfo>

#include <limits>

#include <aclapi.h>
#include <sddl.h>

namespace {

platform::UserFolder refused(const QString &path, const QString &why)
{
    return { QString(), QDir::toNativeSeparators(path) + QStringLiteral(": ") + why };
}

// Who, besides the user, may always change what is in a folder: the system and the
// administrators, and the folder's owner, whoever that is.
bool trusted(const QString &sid)
{
    return sid == platform::currentUserSid() || sid == QLatin1String("S-1-5-18")
        || sid == QLatin1String("S-1-5-32-544") || sid == QLatin1String("S-1-3-0");
}

// The rights that let someone put a file in a folder, take one out, or give themselves those
// rights.
constexpr ACCESS_MASK changingRights = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD
    | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// Someone other than the user, the system and the administrators whom the access list lets
// change the folder's content, by name; empty when there is no one.
QString othersWhoMayWrite(PACL list)
{
    if (!list)
        return QStringLiteral("everyone"); // no list at all lets everyone in
    ACL_SIZE_INFORMATION size = {};
    if (!::GetAclInformation(list, &size, sizeof(size), AclSizeInformation))
        return QStringLiteral("an access list that cannot be read");
    for (DWORD i = 0; i < size.AceCount; ++i) {
        void *entry = nullptr;
        if (!::GetAce(list, i, &entry))
            continue;
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        // An entry only for what is made inside the folder says nothing of the folder.
        if (header->AceType != ACCESS_ALLOWED_ACE_TYPE || (header->AceFlags & INHERIT_ONLY_ACE))
            continue;
        const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(entry);
        const QString sid = platform::sidText(PSID(const_cast<DWORD *>(&allowed->SidStart)));
        if ((allowed->Mask & changingRights) && !trusted(sid))
            return sid;
    }
    return QString();
}

// The folder's owner, or an empty text with the reason; others who may change its content in
// `others`.
QString ownerOf(const QString &path, QString *why, QString *others = nullptr)
{
    PSID owner = nullptr;
    PACL list = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    const std::wstring native = platform::nativePath(path);
    const DWORD result = ::GetNamedSecurityInfoW(native.c_str(), SE_FILE_OBJECT,
        OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &list, nullptr,
        &descriptor);
    if (result != ERROR_SUCCESS) {
        *why = platform::systemErrorText(result);
        return QString();
    }
    const QString text = platform::sidText(owner);
    if (others)
        *others = othersWhoMayWrite(list);
    ::LocalFree(descriptor);
    return text;
}

// What stands at path: a real folder (no link, no junction, no mount point, which could lead
// anywhere), or why it is none.
QString notARealFolder(const QString &path)
{
    const std::wstring native = platform::nativePath(path);
    const DWORD attributes = ::GetFileAttributesW(native.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return platform::systemErrorText(::GetLastError());
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
        return QStringLiteral("it is a link or a junction");
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return QStringLiteral("it is not a folder");
    return QString();
}

// Makes the folder for the user alone: its access list names the user and the system, and
// inherits nothing from the folder above, where others may have been let in.
bool makePrivateFolder(const QString &path)
{
    const QString sddl
        = QStringLiteral("D:P(A;OICI;FA;;;%1)(A;OICI;FA;;;SY)").arg(platform::currentUserSid());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(
            reinterpret_cast<const wchar_t *>(sddl.utf16()), SDDL_REVISION_1, &descriptor, nullptr))
        return false;
    SECURITY_ATTRIBUTES attributes = { sizeof(attributes), descriptor, FALSE };
    const std::wstring native = platform::nativePath(path);
    const bool made = ::CreateDirectoryW(native.c_str(), &attributes) != 0;
    ::LocalFree(descriptor);
    return made;
}

} // namespace

namespace platform {

UserFolder ownFolder(const QString &path, FolderUse use)
{
    if (!QFileInfo::exists(path)) {
        if (use == FolderUse::OnlyIfThere)
            return refused(path, QStringLiteral("it is not there"));
        if (!makeUserPath(path))
            return refused(
                path, QStringLiteral("it could not be made: ") + systemErrorText(::GetLastError()));
    }
    const QString problem = notARealFolder(path);
    if (!problem.isEmpty())
        return refused(path, problem);
    QString why;
    QString others;
    const QString owner = ownerOf(path, &why, &others);
    if (owner.isEmpty())
        return refused(path, QStringLiteral("its owner cannot be read: ") + why);
    if (owner != currentUserSid())
        return refused(path, QStringLiteral("it belongs to another user (%1)").arg(owner));
    if (!others.isEmpty())
        return refused(path, QStringLiteral("others may write into it (%1)").arg(others));
    return { QDir::fromNativeSeparators(QDir::cleanPath(path)), QString() };
}

// The user's temporary folder is the user's own. A drive's "Temp" folder is shared: whoever
// made it first owns it, and what it inherits from the drive's root lets every user add to it,
// so the user's files go into a folder of the user's own inside it, which no one else may
// change.
UserFolder userOnlyFolder(const QString &folder)
{
    QString path = QDir::fromNativeSeparators(folder);
    while (path.size() > 3 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QString problem = notARealFolder(path);
    if (!problem.isEmpty())
        return refused(path, problem);
    QString why;
    QString others;
    if (ownerOf(path, &why, &others) == currentUserSid() && others.isEmpty())
        return { path, QString() };
    return ownFolder(path + QStringLiteral("/VexaBenchmark-") + currentUserName());
}

UserFolder userCacheFolder()
{
    const QString data = userDataFolder();
    if (data.isEmpty())
        return refused(QStringLiteral("%LOCALAPPDATA%"), noBaseFolder("LOCALAPPDATA"));
    return ownFolder(data + QStringLiteral("/cache"));
}

// The Windows base folders are named by the system's variables (LOCALAPPDATA, APPDATA); the
// folder below the home folder (USERPROFILE) is the fallback.
QString userBaseFolder(const char *variable, const QString &belowHome)
{
    const QString value = QDir::fromNativeSeparators(qEnvironmentVariable(variable));
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    const QString home = QDir::fromNativeSeparators(qEnvironmentVariable("USERPROFILE"));
    if (home.isEmpty() || !QDir::isAbsolutePath(home) || QDir(home).isRoot())
        return QString();
    return QDir::cleanPath(home + QLatin1Char('/') + belowHome);
}

QString noBaseFolder(const char *variable)
{
    return QStringLiteral("the user has no folder for it: neither %1 nor USERPROFILE names one")
        .arg(QString::fromLatin1(variable));
}

QString userDataFolder()
{
    const QString local = userBaseFolder("LOCALAPPDATA", QStringLiteral("AppData/Local"));
    return local.isEmpty() ? QString() : local + QStringLiteral("/VexaBenchmark");
}

bool makeUserPath(const QString &path)
{
    const QString clean = QDir::cleanPath(QDir::fromNativeSeparators(path));
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).path();
    if (parent == clean || !makeUserPath(parent))
        return false;
    return makePrivateFolder(clean) || QFileInfo(clean).isDir();
}

// A read-only volume (a disc, a write-protected card) takes no files, whatever it has free.
qint64 bytesAvailableIn(const QString &folder)
{
    const std::wstring native = nativePath(folder);
    ULARGE_INTEGER available = {};
    if (!::GetDiskFreeSpaceExW(native.c_str(), &available, nullptr, nullptr))
        return -1;
    wchar_t volume[MAX_PATH + 1] = {};
    DWORD flags = 0;
    if (::GetVolumePathNameW(native.c_str(), volume, MAX_PATH)
        && ::GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)
        && (flags & FILE_READ_ONLY_VOLUME))
        return -1;
    return qint64(qMin<quint64>(available.QuadPart, quint64(std::numeric_limits<qint64>::max())));
}

} // namespace platform
