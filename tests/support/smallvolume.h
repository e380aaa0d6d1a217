#pragma once

#include <QString>

namespace testsupport {

// A small file system (tmpfs) mounted for one test and taken away with it, to be filled: where
// the program must meet a full disk. Mounting needs root; a test without it skips.
class SmallVolume
{
public:
    SmallVolume() = default;
    SmallVolume(const SmallVolume &) = delete;
    SmallVolume &operator=(const SmallVolume &) = delete;
    ~SmallVolume();

    bool mount(const QString &folder, const QString &options = QStringLiteral("size=64k"));
    // Takes every byte of it, so that no file can grow there any more.
    bool fill();
    // Takes every byte but the pages given, so that that many small files fit and no more.
    bool fillLeaving(int pages);

private:
    QString point;
};

} // namespace testsupport
