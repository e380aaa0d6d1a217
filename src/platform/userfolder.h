#pragma once

#include <QString>

namespace platform {

// The folder in which the current user may unpack files that no one else can change, given a
// folder (with or without a trailing "/"): the folder itself when only the user or the system
// may write into it; for a folder that everyone may write into but no one may empty of others'
// files (a shared temporary folder), a folder of the user's own inside it, made on first use.
// Empty when the folder is missing or neither is safe. The result has no trailing "/".
QString userOnlyFolder(const QString &folder);

// The user's own data folder: $XDG_DATA_HOME when it is an absolute path, else ~/.local/share.
// Without a trailing "/".
QString userDataFolder();

} // namespace platform
