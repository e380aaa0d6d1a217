#pragma once

#include <QString>

namespace platform {

// A folder in which the current user may unpack files that no one else can change, or why
// there is none.
struct UserFolder
{
    QString path; // no trailing "/"; empty when refused
    QString refusal; // the folder refused and why, when path is empty
};

// Given a folder (with or without a trailing "/"): the folder itself when only the user or the
// system may write into it; for a folder that everyone may write into but no one may empty of
// others' files (a shared temporary folder), a folder of the user's own inside it, made on
// first use. Refused when the folder is missing, when others may write into it without that
// protection, or when what lies there under the user's name is not the user's own folder.
UserFolder userOnlyFolder(const QString &folder);

// "VexaBenchmark" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache), made on first use
// and kept for the user alone: where the scene goes when the temporary folder cannot take it.
UserFolder userCacheFolder();

// One of the user's base folders: the variable's value when it is an absolute path (anything else
// is ignored), else the given folder below the home folder. Without a trailing "/". Empty when
// the user has no home folder (HOME unset, empty, relative or the system's root), so that no
// folder of the user's is ever made at the system's root.
QString userBaseFolder(const char *variable, const QString &belowHome);
// Why there is no such folder, when userBaseFolder gave none.
QString noBaseFolder(const char *variable);

// The user's own data folder: $XDG_DATA_HOME, else ~/.local/share; empty without either.
QString userDataFolder();

enum class FolderUse { MadeOnFirstUse, OnlyIfThere };
// What lies at path counts only if it is a real folder of the user's own that no one else may
// write into: a link, a file or another user's folder there could have been planted. Made for
// the user alone when missing, if asked to be.
UserFolder ownFolder(const QString &path, FolderUse use = FolderUse::MadeOnFirstUse);

// Bytes available to the current user in the file system that holds the folder, as the system
// answers for the folder itself, whatever volumes its table of mounts knows; negative when that
// cannot be told or the file system takes no writes.
qint64 bytesAvailableIn(const QString &folder);

// Makes every missing folder on the way to path, each for the user alone; false when one could
// not be made.
bool makeUserPath(const QString &path);

} // namespace platform
