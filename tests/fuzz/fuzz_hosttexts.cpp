// Any bytes as one of the host's own texts the platform layer reads in place of Windows' answers:
// the first byte picks which ("m" the kernel's memory report, "o" os-release, "c" the processor
// list, "x" the X server's resources, "l" a locale name, anything else an outside program's
// output), the rest is the text.
#include "platform/linux/hostfacts.h"
#include "platform/linux/languageid.h"
#include "platform/linux/meminfo.h"
#include "platform/linux/xresources.h"
#include "probe/commandoutput.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QByteArray text(reinterpret_cast<const char *>(data) + 1, int(size - 1));
    switch (data[0]) {
    case 'm': {
        quint64 total = 1;
        quint64 available = 2;
        if (!meminfo::parse(text, total, available))
            require(total == 1 && available == 2);
        else
            require(total % 1024 == 0 && available % 1024 == 0);
        break;
    }
    case 'o':
        hostfacts::osReleaseValue(QString::fromUtf8(text), QStringLiteral("PRETTY_NAME"));
        hostfacts::osReleaseValue(QString::fromUtf8(text), QStringLiteral("VERSION_ID"));
        break;
    case 'c': {
        // At most 8 kinds of processor of at most 128 characters each, " + " between them.
        QString note;
        const QString name = hostfacts::processorName(QString::fromUtf8(text), &note);
        require(name.size() <= 8 * 128 + 7 * 3);
        for (const QChar c : name)
            require(c.isPrint());
        break;
    }
    case 'x': {
        const int dpi = xresources::xftDpi(text);
        require(dpi >= 0 && dpi <= 10000);
        break;
    }
    case 'l':
        languageid::fromLocaleName(QString::fromUtf8(text));
        break;
    default:
        require(!commandoutput::decode(text).contains(QChar(0)));
        break;
    }
    return 0;
}
