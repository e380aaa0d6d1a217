#pragma once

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
    bool isOpen() const { return descriptor >= 0; }
    QString errorString() const { return error; }

    qint64 size() const;
    // Up to length bytes from offset, without moving any position; the count read, -1 on an
    // error. Safe from any one thread at a time beside the others' reads.
    qint64 readAt(qint64 offset, char *data, qint64 length) const;
    // The name by which a child program that keeps the descriptor (see BoundProcess) opens the
    // same file.
    QString nameInChild() const;
    int handle() const { return descriptor; }

private:
    int descriptor = -1;
    QString error;
};

} // namespace platform
