#include "platform/linux/hostfacts.h"

#include "platform/linux/armcores.h"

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

// More kinds of core than any processor has; a text with more is not believed further.
constexpr int maximumKinds = 8;
constexpr int maximumNameLength = 128;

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

// A name as the kernel printed it, kept to printable characters and a sensible length.
QString printable(const QString &text)
{
    QString kept;
    for (const QChar c : text.left(maximumNameLength))
        kept.append(c.isPrint() ? c : QLatin1Char(' '));
    return kept.trimmed();
}

// One processor's block of lines (from its "processor" line to the next).
struct Block
{
    int implementer = -1;
    int part = -1;
    bool numbered = false; // a "CPU part" line was there
    QString named; // the kernel's own name for it
};

// The lines that name a processor, by architecture: x86 and most others "model name", POWER
// and SPARC "cpu", RISC-V "uarch", LoongArch "Model Name".
bool namingLine(const QString &line, QString &value)
{
    for (const char *name : { "model name", "cpu", "uarch", "Model Name" }) {
        if (lineValue(line, QLatin1String(name), value))
            return true;
    }
    return false;
}

class Reader
{
public:
    QStringList names; // each kind once, in the order met
    QStringList unknown; // part numbers the table does not hold
    QStringList replaced; // the kernel's names that the cores' own stand for
    bool tooMany = false;

    void line(const QString &text)
    {
        QString value;
        if (lineValue(text, QLatin1String("processor"), value)) {
            finish();
            return;
        }
        if (lineValue(text, QLatin1String("CPU implementer"), value)) {
            block.implementer = cpuNumber(value);
            lastImplementer = block.implementer;
        } else if (lineValue(text, QLatin1String("CPU part"), value)) {
            block.part = cpuNumber(value);
            block.numbered = true;
        } else if (namingLine(text, value) && !value.isEmpty() && block.named.isEmpty()) {
            block.named = printable(value);
        }
    }

    // The name of the block read so far; an ARM core's name from its numbers before the
    // kernel's text, which on many ARM kernels names only the architecture.
    void finish()
    {
        // Older ARM kernels print the maker once for all the processors.
        const int implementer = block.implementer >= 0 ? block.implementer : lastImplementer;
        QString name;
        if (block.numbered) {
            name = armcores::coreName(implementer, block.part);
            const QString numbers = QStringLiteral("implementer 0x%1 part 0x%2")
                                        .arg(implementer, 2, 16, QLatin1Char('0'))
                                        .arg(block.part, 3, 16, QLatin1Char('0'));
            if (name.isEmpty() && !unknown.contains(numbers) && unknown.size() < maximumKinds)
                unknown.append(numbers);
            if (!name.isEmpty() && !block.named.isEmpty() && !replaced.contains(block.named)
                && replaced.size() < maximumKinds)
                replaced.append(block.named);
        }
        if (name.isEmpty())
            name = block.named;
        block = Block();
        if (name.isEmpty() || names.contains(name))
            return;
        if (names.size() < maximumKinds)
            names.append(name);
        else
            tooMany = true;
    }

private:
    Block block;
    int lastImplementer = -1;
};

} // namespace

QString processorName(const QString &cpuinfo, QString *note)
{
    if (note)
        note->clear();
    const QStringList lines = cpuinfo.split(QLatin1Char('\n'));
    Reader reader;
    for (const QString &line : lines)
        reader.line(line);
    reader.finish();

    QStringList notes;
    if (!reader.unknown.isEmpty())
        notes << QStringLiteral("no core name known for ")
                + reader.unknown.join(QStringLiteral(", "));
    if (!reader.replaced.isEmpty())
        notes << QStringLiteral("the cores' names stand for the kernel's \"")
                + reader.replaced.join(QStringLiteral("\", \""))
                + QStringLiteral("\", which names their architecture");
    if (reader.tooMany)
        notes << QStringLiteral("more than %1 kinds of processor; the first %1 named")
                     .arg(maximumKinds);
    if (note)
        *note = notes.join(QStringLiteral("; "));
    if (!reader.names.isEmpty())
        return reader.names.join(QStringLiteral(" + "));
    // Older ARM kernels and MIPS name the processor on lines of their own.
    QString value;
    for (const char *name : { "Processor", "cpu model" }) {
        for (const QString &line : lines) {
            if (lineValue(line, QLatin1String(name), value) && !value.isEmpty())
                return printable(value);
        }
    }
    return QString();
}

} // namespace hostfacts
