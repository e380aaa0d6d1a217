#include "platform/lockedfile.h"

namespace platform {

// The end of the file is its last piece, on every platform.
bool readTailLocked(
    const QString &path, qint64 maxBytes, QByteArray *bytes, bool *wholeFile, QString *error)
{
    qint64 start = 0;
    qint64 size = 0;
    const bool ok = readPieceLocked(path, -1, maxBytes, bytes, &start, &size, error);
    *wholeFile = start == 0;
    return ok;
}

} // namespace platform
