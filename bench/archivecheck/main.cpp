// The scene check's whole-archive digest over any file, as the check reads it: held open, read in
// the check's blocks and digested by the program's own SHA-256. For bench/run, which holds it
// against `openssl dgst -sha256` on the same file.
//
//   vexa_bench_archivecheck FILE
// prints the digest, as openssl's digest line ends, and the milliseconds the check took.
#include "platform/heldfile.h"
#include "run/scenepackage.h"

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vexa_bench_archivecheck FILE\n");
        return 2;
    }
    QElapsedTimer clock;
    clock.start();
    platform::HeldFile file;
    if (!file.open(QString::fromLocal8Bit(argv[1]))) {
        std::fprintf(stderr, "%s: %s\n", argv[1], qPrintable(file.errorString()));
        return 1;
    }
    scenepackage::ArchiveBytes bytes;
    bytes.size = file.size();
    bytes.readAt = [&file](qint64 offset, char *data, qint64 length) {
        return file.readAt(offset, data, length);
    };
    const QString digest = scenepackage::wholeDigest(bytes);
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (digest.isEmpty())
        return 1;
    std::printf("%s %.1f\n", qPrintable(digest), ms);
    return 0;
}
