// Any bytes as a registry store file. What reads as a store must be written back unchanged when
// nothing changed, byte for byte; with one value changed and one added it must read as exactly
// that, or a change the program saves would alter or lose the user's others. A new store written
// from what was read must read the same.
#include "platform/linux/regfile.h"

#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A key for a value as the program writes it: each name in the spelling the store already has.
QString spelledLike(const QSettings::SettingsMap &values, const QString &key)
{
    QString spelled;
    for (const QString &name : key.split(QLatin1Char('/'))) {
        const QString prefix = spelled.isEmpty() ? QString() : spelled + QLatin1Char('/');
        QString found = name;
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!it.key().startsWith(prefix))
                continue;
            const QString next = it.key().mid(prefix.size()).section(QLatin1Char('/'), 0, 0);
            if (next.compare(name, Qt::CaseInsensitive) == 0) {
                found = next;
                break;
            }
        }
        spelled = prefix + found;
    }
    return spelled;
}

// An empty key's entry stands only while nothing is below it.
QSettings::SettingsMap withoutHeldEmptyKeys(QSettings::SettingsMap values)
{
    for (auto it = values.begin(); it != values.end();) {
        const auto next = std::next(it);
        const bool held = it.key().endsWith(QLatin1Char('/')) && next != values.end()
            && next.key().startsWith(it.key());
        it = held ? values.erase(it) : next;
    }
    return values;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString hive = QStringLiteral("HKEY_CURRENT_USER");
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    QSettings::SettingsMap values;
    if (!regfile::parse(bytes, values)) {
        require(values.isEmpty());
        QByteArray updated;
        require(!regfile::update(bytes, hive, values, updated) && updated.isEmpty());
        return 0;
    }

    QSettings::SettingsMap again;
    require(regfile::parse(regfile::serialize(hive, values), again) && again == values);

    QByteArray unchanged;
    if (!regfile::update(bytes, hive, values, unchanged))
        return 0; // text that could not be written back as it was is never written
    require(unchanged == bytes);

    QSettings::SettingsMap changed = values;
    for (auto it = changed.begin(); it != changed.end(); ++it) {
        if (!it.key().endsWith(QLatin1Char('/'))) {
            it.value() = QStringLiteral("changed \"\\ value");
            break;
        }
    }
    changed.insert(spelledLike(changed,
                       QStringLiteral("Software/Microsoft/Windows/CurrentVersion/Uninstall/"
                                      "Vexa Render/BenchmarkAgreeLicense")),
        true);
    QByteArray updated;
    require(regfile::update(bytes, hive, changed, updated));
    QSettings::SettingsMap read;
    require(regfile::parse(updated, read));
    require(withoutHeldEmptyKeys(read) == withoutHeldEmptyKeys(changed));
    return 0;
}
