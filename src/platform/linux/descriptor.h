#pragma once

#include <unistd.h>

namespace platform {

// A file descriptor that is closed however its holder leaves, and with it whatever the
// descriptor holds (a lock, a file kept open).
class Descriptor
{
public:
    explicit Descriptor(int fd)
        : fd(fd)
    { }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
    int get() const { return fd; }

private:
    int fd;
};

} // namespace platform
