#include "platform/linux/pciids.h"

#include "platform/boundedfile.h"
#include "platform/linux/hostsettings.h"

#include <QFile>

#include <glog/logging.h>

namespace platform::pciids {

namespace {

// Where Debian's pci.ids package puts the database, and where lspci looks for it.
const char systemDatabase[] = "/usr/share/misc/pci.ids";

// lspci's library reads lines of at most this many bytes and refuses a database with a longer one.
constexpr qint64 longestLine = 1024;

// The database is 1.3 MB today; one many times that size is no database, and reading it would
// hold up the run.
constexpr qint64 largestDatabase = 32 * 1024 * 1024;

bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

// The number written with exactly `digits` hexadecimal digits at the start of text, else -1.
int hexNumber(const QByteArray &text, int from, int digits)
{
    if (text.size() < from + digits)
        return -1;
    int value = 0;
    for (int i = from; i < from + digits; ++i) {
        const char c = text.at(i);
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        value = value * 16 + digit;
    }
    return value;
}

// The number at `from` and the name after it: false when the number is not there, is not
// followed by a blank, or no name follows.
bool numberAndName(const QByteArray &line, int from, int digits, int &number, QByteArray &name)
{
    number = hexNumber(line, from, digits);
    if (number < 0 || line.size() <= from + digits || !isBlank(line.at(from + digits)))
        return false;
    name = line.mid(from + digits).trimmed();
    return !name.isEmpty();
}

// What the top-level line before a nested one was: nested lines mean something only below a
// vendor (its devices) or a class; other blocks are passed over.
enum class Block { None, Vendor, Other };

QString nameText(const QByteArray &name)
{
    return QString::fromUtf8(name).simplified();
}

} // namespace

bool namesFrom(QIODevice &database, const QVector<Ids> &devices, QVector<Names> &names)
{
    names = QVector<Names>(devices.size());
    QVector<Names> found(devices.size());
    Block block = Block::None;
    int vendor = -1;
    qint64 total = 0;
    while (!database.atEnd()) {
        QByteArray line = database.readLine(longestLine + 1);
        total += line.size();
        if (total > largestDatabase)
            return false;
        if (line.endsWith('\n'))
            line.chop(1);
        else if (!database.atEnd())
            return false; // longer than the library reads
        if (line.endsWith('\r'))
            line.chop(1);
        const QByteArray content = line.trimmed();
        if (content.isEmpty() || content.startsWith('#'))
            continue;
        int depth = 0;
        while (depth < line.size() && line.at(depth) == '\t')
            ++depth;
        int number = 0;
        QByteArray name;
        if (depth == 0) {
            if (line.size() >= 2 && line.at(0) >= 'A' && line.at(0) <= 'Z' && line.at(1) == ' ') {
                // A class ("C 03  Display controller"), a generic subsystem or a block of a later
                // format: none names a device.
                block = Block::Other;
                continue;
            }
            if (!numberAndName(line, 0, 4, number, name))
                return false;
            block = Block::Vendor;
            vendor = number;
            for (int i = 0; i < devices.size(); ++i) {
                if (devices.at(i).vendor == vendor && found.at(i).vendor.isEmpty())
                    found[i].vendor = nameText(name);
            }
        } else if (depth == 1) {
            if (block != Block::Vendor)
                continue;
            if (!numberAndName(line, 1, 4, number, name))
                return false;
            for (int i = 0; i < devices.size(); ++i) {
                if (devices.at(i).vendor == vendor && devices.at(i).device == number
                    && found.at(i).device.isEmpty())
                    found[i].device = nameText(name);
            }
        } else if (depth == 2) {
            // A subsystem ("\t\t1043 8694  Prime B560M-A") under a device, or a programming
            // interface under a class: checked as the library checks them, never used.
            if (block == Block::Vendor) {
                const int subvendor = hexNumber(line, 2, 4);
                if (subvendor < 0 || line.size() <= 6 || line.at(6) != ' '
                    || !numberAndName(line, 7, 4, number, name))
                    return false;
            }
        } else {
            return false;
        }
    }
    names = found;
    return true;
}

bool lookUp(const QVector<Ids> &devices, QVector<Names> &names)
{
    names = QVector<Names>(devices.size());
    const QString setting = settings::pciIdsPath();
    const QString path = setting.isEmpty() ? QString::fromLatin1(systemDatabase) : setting;
    // A named pipe or a device as the database would keep the reading waiting for ever.
    QFile database;
    QString problem;
    if (!openRegularFile(path, database, &problem)) {
        LOG(INFO) << "PCI ID database " << path.toStdString() << " cannot be read ("
                  << problem.toStdString() << "); cards are named by their IDs";
        return false;
    }
    if (!namesFrom(database, devices, names)) {
        LOG(INFO) << "PCI ID database " << path.toStdString()
                  << " is not one lspci would read; cards are named by their IDs";
        return false;
    }
    return true;
}

} // namespace platform::pciids
