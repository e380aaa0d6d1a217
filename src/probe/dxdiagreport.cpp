#include "probe/dxdiagreport.h"

#include "base/textcut.h"

#include <QHash>
#include <QSet>
#include <QStringView>

namespace dxdiagreport {

namespace {

bool isHyphenLine(QStringView line)
{
    line = line.trimmed();
    // Without this an empty line would pass the loop below and count as a section border.
    if (line.isEmpty())
        return false;
    for (const QChar c : line) {
        if (c != QLatin1Char('-'))
            return false;
    }
    return true;
}

// The report's lines one at a time, split at "\n" with empty lines kept, so that a large
// report is never held twice.
class Lines
{
public:
    explicit Lines(const QString &text)
        : text(text)
    { }

    bool next(QStringView &line)
    {
        if (done)
            return false;
        const int end = text.indexOf(QLatin1Char('\n'), position);
        // The last line has no "\n" after it; text that ends in "\n" yields one final empty line.
        if (end < 0) {
            line = QStringView(text).mid(position);
            done = true;
        } else {
            line = QStringView(text).mid(position, end - position);
            position = end + 1;
        }
        return true;
    }

private:
    const QString &text;
    int position = 0;
    bool done = false;
};

// Moves the lines to the first entry of "Display Devices"; false when the report has no such
// section followed by at least one line.
bool findDisplaySection(Lines &lines, QStringView &firstEntry)
{
    QStringView line;
    bool pending = false; // `line` is already read and is the next to look at
    for (;;) {
        if (!pending && !lines.next(line))
            return false;
        pending = false;
        if (!isHyphenLine(line))
            continue;
        QStringView title;
        QStringView closing;
        QStringView after;
        if (!lines.next(title) || !lines.next(closing) || !lines.next(after))
            return false;
        if (title.trimmed() == QLatin1String("Display Devices")) {
            firstEntry = after;
            return true;
        }
        // The line after a skipped header may itself be hyphens, when that section is empty, so it
        // is looked at again instead of being read past.
        line = after;
        pending = true;
    }
}

GPUInfo cardOf(const QHash<QString, QString> &device)
{
    GPUInfo card;
    card.name = device.value(QStringLiteral("Card name"));
    if (card.name.isEmpty())
        card.name = device.value(QStringLiteral("Chip type"));
    card.driverBrand = device.value(QStringLiteral("Manufacturer"));
    card.driverVersion = device.value(QStringLiteral("Driver Version"));
    card.vram = dedicatedMemoryGigabytes(device.value(QStringLiteral("Dedicated Memory")));
    return card;
}

} // namespace

QList<GPUInfo> displayCards(const QByteArray &report)
{
    QByteArray bytes = textcut::upToNul(report.left(maximumReportSize));
    bytes.replace("\r\n", "\n");
    const QString text = QString::fromUtf8(bytes);
    bytes.clear();

    QList<GPUInfo> cards;
    Lines lines(text);
    QStringView line;
    if (!findDisplaySection(lines, line))
        return cards;

    // A device ends where one of its keys comes again; only the current one is kept.
    int devices = 1;
    QHash<QString, QString> device;
    const auto finish = [&cards, &device] {
        const GPUInfo card = cardOf(device);
        if (!card.name.isEmpty())
            cards.append(card);
        device.clear();
    };
    do {
        if (isHyphenLine(line))
            break;
        if (line.isEmpty())
            continue;
        const int colon = line.indexOf(QLatin1Char(':'));
        if (colon < 0)
            continue;
        const int second = line.indexOf(QLatin1Char(':'), colon + 1);
        const QString key = line.left(colon).trimmed().toString();
        const QString value
            = (second < 0 ? line.mid(colon + 1) : line.mid(colon + 1, second - colon - 1))
                  .trimmed()
                  .toString();
        if (key.startsWith(QLatin1Char('{')))
            continue;
        if (device.contains(key)) {
            finish();
            if (++devices > maximumDevices)
                return cards;
        }
        device.insert(key, value);
    } while (lines.next(line));
    finish();
    return cards;
}

int dedicatedMemoryGigabytes(const QString &value)
{
    const QString first = value.trimmed().split(QLatin1Char(' ')).constFirst();
    bool ok = false;
    const qint64 megabytes = first.toLongLong(&ok, 10);
    if (!ok || megabytes <= 0)
        return 0;
    // The cap comes before the addition, so the sum cannot overflow and the result fits an int;
    // 8031 gives 9054 / 1024 = 8.
    const qint64 gigabytes = (qMin<qint64>(megabytes, 0x7fffffffLL) + 1023) / 1024;
    return static_cast<int>(gigabytes);
}

} // namespace dxdiagreport
