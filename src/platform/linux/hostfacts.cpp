#include "platform/linux/hostfacts.h"

#include <QStringList>

namespace hostfacts {

QString osReleaseValue(const QString &osRelease, const QString &key)
{
    const QStringList lines = osRelease.split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const int equals = line.indexOf(QLatin1Char('='));
        if (equals <= 0 || line.left(equals).trimmed() != key)
            continue;
        QString value = line.mid(equals + 1).trimmed();
        if (value.size() >= 2
            && (value.startsWith(QLatin1Char('"')) || value.startsWith(QLatin1Char('\'')))
            && value.endsWith(value.at(0))) {
            value = value.mid(1, value.size() - 2);
        }
        value.replace(QLatin1String("\\\""), QLatin1String("\""));
        return value;
    }
    return QString();
}

namespace {

struct Core
{
    int implementer;
    int part;
    const char *name;
};

// The cores whose numbers the makers publish, named as lscpu names them.
const Core cores[] = {
    { 0x41, 0xb76, "ARM1176" },
    { 0x41, 0xc05, "Cortex-A5" },
    { 0x41, 0xc07, "Cortex-A7" },
    { 0x41, 0xc08, "Cortex-A8" },
    { 0x41, 0xc09, "Cortex-A9" },
    { 0x41, 0xc0d, "Cortex-A12" },
    { 0x41, 0xc0e, "Cortex-A17" },
    { 0x41, 0xc0f, "Cortex-A15" },
    { 0x41, 0xd01, "Cortex-A32" },
    { 0x41, 0xd02, "Cortex-A34" },
    { 0x41, 0xd03, "Cortex-A53" },
    { 0x41, 0xd04, "Cortex-A35" },
    { 0x41, 0xd05, "Cortex-A55" },
    { 0x41, 0xd06, "Cortex-A65" },
    { 0x41, 0xd07, "Cortex-A57" },
    { 0x41, 0xd08, "Cortex-A72" },
    { 0x41, 0xd09, "Cortex-A73" },
    { 0x41, 0xd0a, "Cortex-A75" },
    { 0x41, 0xd0b, "Cortex-A76" },
    { 0x41, 0xd0c, "Neoverse-N1" },
    { 0x41, 0xd0d, "Cortex-A77" },
    { 0x41, 0xd0e, "Cortex-A76AE" },
    { 0x41, 0xd40, "Neoverse-V1" },
    { 0x41, 0xd41, "Cortex-A78" },
    { 0x41, 0xd42, "Cortex-A78AE" },
    { 0x41, 0xd44, "Cortex-X1" },
    { 0x41, 0xd46, "Cortex-A510" },
    { 0x41, 0xd47, "Cortex-A710" },
    { 0x41, 0xd48, "Cortex-X2" },
    { 0x41, 0xd49, "Neoverse-N2" },
    { 0x41, 0xd4a, "Neoverse-E1" },
    { 0x41, 0xd4b, "Cortex-A78C" },
    { 0x41, 0xd4d, "Cortex-A715" },
    { 0x41, 0xd4e, "Cortex-X3" },
    { 0x41, 0xd4f, "Neoverse-V2" },
    { 0x41, 0xd80, "Cortex-A520" },
    { 0x41, 0xd81, "Cortex-A720" },
    { 0x41, 0xd82, "Cortex-X4" },
    { 0x61, 0x022, "Icestorm-M1" },
    { 0x61, 0x023, "Firestorm-M1" },
    { 0x61, 0x032, "Blizzard-M2" },
    { 0x61, 0x033, "Avalanche-M2" },
};

// The value of "name : value" on a line, when the line is of that name.
bool lineValue(const QString &line, const QLatin1String &name, QString &value)
{
    const int colon = line.indexOf(QLatin1Char(':'));
    if (colon <= 0 || line.left(colon).trimmed() != name)
        return false;
    value = line.mid(colon + 1).trimmed();
    return true;
}

int cpuNumber(const QString &text)
{
    bool ok = false;
    const int value = text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive)
        ? text.mid(2).toInt(&ok, 16)
        : -1;
    return ok && text.size() <= 6 && value >= 0 ? value : -1;
}

// The names of the cores the text lists, each kind once in the order met; unknown numbers are
// counted in `unknown`.
QStringList coreNames(const QStringList &lines, QStringList &unknown)
{
    QStringList names;
    int implementer = -1;
    for (const QString &line : lines) {
        QString value;
        if (lineValue(line, QLatin1String("CPU implementer"), value)) {
            implementer = cpuNumber(value);
        } else if (lineValue(line, QLatin1String("CPU part"), value)) {
            const int part = cpuNumber(value);
            QString name;
            for (const Core &core : cores) {
                if (core.implementer == implementer && core.part == part)
                    name = QLatin1String(core.name);
            }
            if (name.isEmpty()) {
                const QString numbers = QStringLiteral("implementer 0x%1 part 0x%2")
                                            .arg(implementer, 2, 16, QLatin1Char('0'))
                                            .arg(part, 3, 16, QLatin1Char('0'));
                if (!unknown.contains(numbers))
                    unknown.append(numbers);
            } else if (!names.contains(name)) {
                names.append(name);
            }
        }
    }
    return names;
}

} // namespace

QString processorName(const QString &cpuinfo, QString *note)
{
    if (note)
        note->clear();
    const QStringList lines = cpuinfo.split(QLatin1Char('\n'));
    QString value;
    for (const QString &line : lines) {
        if (lineValue(line, QLatin1String("model name"), value) && !value.isEmpty())
            return value;
    }
    QStringList unknown;
    const QStringList names = coreNames(lines, unknown);
    if (note && !unknown.isEmpty())
        *note = QStringLiteral("no core name known for ") + unknown.join(QStringLiteral(", "));
    if (!names.isEmpty())
        return names.join(QStringLiteral(" + "));
    // Older ARM kernels and other architectures name the processor on lines of their own.
    for (const char *name : { "Processor", "cpu model" }) {
        for (const QString &line : lines) {
            if (lineValue(line, QLatin1String(name), value) && !value.isEmpty())
                return value;
        }
    }
    return QString();
}

} // namespace hostfacts
