// Two version texts from any bytes, the installed one up to the first NUL and the required one
// after it, compared as the installation check compares them. A version always passes against
// itself.
#include "run/versioncheck.h"

#include <QtGlobal>

#include <cstdint>
#include <cstdlib>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The comparison writes each step to Qt's debug stream, which the program switches off.
    qInstallMessageHandler(dropMessage);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const int nul = bytes.indexOf('\0');
    const QString installed = QString::fromUtf8(nul < 0 ? bytes : bytes.left(nul));
    const QString required
        = nul < 0 ? versioncheck::minimumInstallerVersion() : QString::fromUtf8(bytes.mid(nul + 1));
    versioncheck::installerVersionPasses(installed, required);
    if (!versioncheck::installerVersionPasses(installed, installed))
        std::abort();
    return 0;
}
