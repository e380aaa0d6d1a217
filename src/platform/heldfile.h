#pragma once

#include "platform/nativehandle.h"

#include <QString>
#include <QtGlobal>

namespace platform {

// A regular file held open for as long as the object lives, so that whatever is later done with
// it (read again, handed to a child program) meets the very file that was opened, whatever
// happens to its name meanwhile. Opening never blocks: a FIFO or a device in the file's place is
// refused.
class HeldFile
{
public:
    HeldFile() = default;
    ~HeldFile();
    HeldFile(const HeldFile &) = delete;
    HeldFile &operator=(const HeldFile &) = delete;

    // False, with the reason in errorString(), when the path names no regular file that can be
    // read.
    bool open(const QString &path);
    bool isOpen() const { return held != noNativeHandle; }
    QString errorString() const { return error; }

    qint64 size() const;
    // Up to length bytes from offset, without moving any position; the count read, -1 on an
    // error. Safe from any one thread at a time beside the others' reads.
    qint64 readAt(qint64 offset, char *data, qint64 length) const;
    // The name by which a child program that keeps the handle (see BoundProcess) opens the same
    // file: on Linux the inherited descriptor's; on Windows the file's own path, which names
    // this file for as long as it is held, since it is held open against being moved, deleted
    // or written.
    QString nameInChild() const;
    NativeHandle handle() const { return held; }

private:
    NativeHandle held = noNativeHandle;
    QString openedPath;
    QString error;
};

} // namespace platform
