#include "probe/gpuchoice.h"

#include <cmath>
#include <limits>

namespace gpuchoice {

bool isListed(const QList<GPUInfo> &list, const QString &name)
{
    for (const GPUInfo &card : list) {
        if (card.name.contains(name, Qt::CaseInsensitive)
            || name.contains(card.name, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

namespace {

bool sameName(const GPUInfo &card, const QString &name)
{
    return card.name.contains(name, Qt::CaseInsensitive)
        || name.contains(card.name, Qt::CaseInsensitive);
}

void takeWhatIsMissing(GPUInfo &listed, const GPUInfo &card)
{
    if (listed.vram == 0)
        listed.vram = card.vram;
    if (listed.driverVersion.isEmpty())
        listed.driverVersion = card.driverVersion;
    if (listed.driverBrand.isEmpty())
        listed.driverBrand = card.driverBrand;
    if (listed.pciAddress.isEmpty())
        listed.pciAddress = card.pciAddress;
}

} // namespace

bool mergeListed(QList<GPUInfo> &list, const GPUInfo &card)
{
    if (!card.pciAddress.isEmpty()) {
        for (GPUInfo &listed : list) {
            if (listed.pciAddress.compare(card.pciAddress, Qt::CaseInsensitive) == 0) {
                takeWhatIsMissing(listed, card);
                return true;
            }
        }
    }
    for (GPUInfo &listed : list) {
        // Names that contain each other at two addresses are two cards ("RX 7900 XT" beside
        // "RX 7900 XTX"): the name rule is for one card that several sources see.
        const bool otherAddress = !listed.pciAddress.isEmpty() && !card.pciAddress.isEmpty();
        if (sameName(listed, card.name) && !otherAddress) {
            takeWhatIsMissing(listed, card);
            return true;
        }
    }
    return false;
}

GPUInfo chooseCard(const QList<GPUInfo> &list)
{
    // A device that only drives screens is no graphics card while one that renders is known; of
    // those left, the processor's own graphics while a card of its own is there.
    bool anyRenders = false;
    for (const GPUInfo &card : list)
        anyRenders = anyRenders || card.renders;
    const auto renders
        = [anyRenders](const GPUInfo &card) { return !anyRenders || !card.displayOnly; };
    bool anyOfItsOwn = false;
    for (const GPUInfo &card : list)
        anyOfItsOwn = anyOfItsOwn || (renders(card) && !card.integrated);
    const auto eligible = [anyOfItsOwn, renders](const GPUInfo &card) {
        return renders(card) && (!anyOfItsOwn || !card.integrated);
    };

    GPUInfo chosen;
    GPUInfo lastWithoutMemory;
    for (const GPUInfo &card : list) {
        if (card.vram == 0)
            lastWithoutMemory = card;
        if (eligible(card) && card.vram > chosen.vram)
            chosen = card;
    }
    // Sources that list a card but cannot tell its size still name the machine's card: a record
    // without one would say the machine has none. The card the firmware showed its boot screen on
    // is the one the machine is used with.
    if (chosen.vram == 0 && !list.isEmpty()) {
        bool found = false;
        for (const GPUInfo &card : list) {
            if (eligible(card) && card.bootDisplay && !found) {
                chosen = card;
                found = true;
            }
        }
        for (const GPUInfo &card : list) {
            if (eligible(card) && !found) {
                chosen = card;
                found = true;
            }
        }
    }
    // A remote session's adapter reports the session's memory, not a card's: describe the
    // card that the machine really has, as far as a source saw one.
    if (chosen.name.contains(QLatin1String("Remote"), Qt::CaseInsensitive)) {
        chosen.name = lastWithoutMemory.name;
        chosen.driverVersion = lastWithoutMemory.driverVersion;
        chosen.driverBrand = lastWithoutMemory.driverBrand;
    }
    return chosen;
}

QString cardReport(const QList<GPUInfo> &list)
{
    if (list.isEmpty())
        return QString();
    QString report = QStringLiteral("Find %1 GPU Cards:\n").arg(list.size());
    for (int i = 0; i < list.size(); ++i) {
        const GPUInfo &card = list.at(i);
        // One arg call with four strings fills the markers in a single pass, so a "%1" inside a
        // card name stays as it is.
        report += QStringLiteral("GPU %1: %2 %3 GB %4\n")
                      .arg(QString::number(i), card.name, QString::number(card.vram),
                          card.driverVersion);
    }
    report += QLatin1Char('\n');
    return report;
}

QString brandFromName(const QString &name)
{
    if (name.contains(QLatin1String("intel"), Qt::CaseInsensitive))
        return QStringLiteral("Intel");
    if (name.contains(QLatin1String("AMD"), Qt::CaseInsensitive)
        || name.contains(QLatin1String("Advanced Micro Devices"), Qt::CaseInsensitive))
        return QStringLiteral("AMD");
    if (name.contains(QLatin1String("NVIDIA"), Qt::CaseInsensitive))
        return QStringLiteral("NVIDIA");
    // Reached by names that hold no maker, such as "Radeon RX 580".
    return QStringLiteral("UNKNOWN");
}

QString nvidiaDriverVersionText(quint32 version)
{
    const quint32 major = version / 100;
    const quint32 minor = version % 100;
    // Padding keeps 53105 from reading as "531.5".
    return QStringLiteral("%1.%2").arg(major).arg(minor, 2, 10, QLatin1Char('0'));
}

int gigabytesFromBytes(double bytes)
{
    if (!std::isfinite(bytes) || bytes <= 0)
        return 0;
    const double gigabytes = std::ceil(bytes / 1073741824.0);
    // Tested before the cast, because converting a double beyond int's range is undefined.
    if (gigabytes >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(gigabytes);
}

int gigabytesFromKilobytes(quint64 kilobytes)
{
    // Dividing first avoids a sum that could wrap near the top of quint64; 8388609 gives 8 + 1 =
    // 9.
    const quint64 gigabytes = kilobytes / 1048576 + (kilobytes % 1048576 != 0 ? 1 : 0);
    if (gigabytes >= static_cast<quint64>(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return static_cast<int>(gigabytes);
}

} // namespace gpuchoice
