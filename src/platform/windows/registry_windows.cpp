#include "platform/registry.h"

#include "platform/windows/registrydata.h"
#include "platform/windows/winsettings.h"

#include <QtEndian>

#include <windows.h>

namespace {

// A value larger than this is no value the program reads: it is passed over.
constexpr DWORD maximumValueSize = 1024 * 1024;

struct KeyPath
{
    HKEY hive = nullptr;
    QString path; // below the hive, "\"-separated
};

// "HKEY_LOCAL_MACHINE\SOFTWARE\..." (a settings object names it with a leading "\"), the hive's
// short name too; false for a hive the program never reads.
bool splitKey(const QString &windowsPath, KeyPath &key)
{
    QStringList parts = windowsPath.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return false;
    const QString hive = parts.takeFirst().toUpper();
    if (hive == QLatin1String("HKEY_CURRENT_USER") || hive == QLatin1String("HKCU"))
        key.hive = HKEY_CURRENT_USER;
    else if (hive == QLatin1String("HKEY_LOCAL_MACHINE") || hive == QLatin1String("HKLM"))
        key.hive = HKEY_LOCAL_MACHINE;
    else
        return false;
    key.path = parts.join(QLatin1Char('\\'));
    return true;
}

// The key and value a settings object's name reaches: its key, its group, and any "/" path in
// the name; "Default" is the key's unnamed value, as the settings object calls it.
bool locate(const QSettings &settings, const QString &name, KeyPath &key, QString &valueName)
{
    if (!splitKey(settings.fileName(), key))
        return false;
    QString below = settings.group();
    const int slash = name.lastIndexOf(QLatin1Char('/'));
    if (slash >= 0)
        below += QLatin1Char('/') + name.left(slash);
    for (const QString &part : below.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        key.path += (key.path.isEmpty() ? QString() : QStringLiteral("\\")) + part;
    valueName = name.mid(slash + 1);
    if (valueName.compare(QLatin1String("Default"), Qt::CaseInsensitive) == 0)
        valueName.clear();
    return true;
}

// The value's type and bytes; false when the key or the value is not there, or the value is too
// large to be one the program reads.
bool queryValue(const KeyPath &path, const QString &name, DWORD &type, QByteArray &bytes)
{
    HKEY key = nullptr;
    if (::RegOpenKeyExW(path.hive, reinterpret_cast<const wchar_t *>(path.path.utf16()), 0,
            KEY_QUERY_VALUE, &key)
        != ERROR_SUCCESS)
        return false;
    const auto *valueName = reinterpret_cast<const wchar_t *>(name.utf16());
    LSTATUS status = ERROR_MORE_DATA;
    // The value may grow between the two questions: asked again, a few times.
    for (int attempt = 0; attempt < 4 && status == ERROR_MORE_DATA; ++attempt) {
        DWORD size = 0;
        status = ::RegQueryValueExW(key, valueName, nullptr, &type, nullptr, &size);
        if (status != ERROR_SUCCESS || size > maximumValueSize)
            break;
        bytes.resize(int(size));
        status = ::RegQueryValueExW(
            key, valueName, nullptr, &type, reinterpret_cast<BYTE *>(bytes.data()), &size);
        bytes.resize(int(qMin<DWORD>(size, DWORD(bytes.size()))));
    }
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

} // namespace

namespace platform {

QSettings::Format registryFormat()
{
    return QSettings::NativeFormat;
}

std::unique_ptr<QSettings> openRegistryKey(const QString &windowsPath)
{
    return std::make_unique<QSettings>(settings::machineKeyPath(windowsPath), registryFormat());
}

// Read by the registry's own calls: the settings object turns a REG_DWORD into a signed number,
// a REG_QWORD into a signed one too and REG_BINARY into text.
QVariant registryValue(const QSettings &key, const QString &name)
{
    KeyPath path;
    QString valueName;
    DWORD type = REG_NONE;
    QByteArray bytes;
    if (!locate(key, name, path, valueName) || !queryValue(path, valueName, type, bytes))
        return QVariant();
    return registrydata::value(type, bytes);
}

bool registryContains(const QSettings &key, const QString &name)
{
    KeyPath path;
    QString valueName;
    DWORD type = REG_NONE;
    QByteArray bytes;
    return locate(key, name, path, valueName) && queryValue(path, valueName, type, bytes);
}

QStringList registryChildGroups(const QSettings &key)
{
    return key.childGroups();
}

void setRegistryValue(QSettings &key, const QString &name, const QVariant &value)
{
    // A value that already reads as the one given is left alone.
    QVariant stored = registryValue(key, name);
    if (stored.isValid() && stored.convert(value.userType()) && stored == value)
        return;
    key.setValue(name, value);
    key.sync();
}

} // namespace platform
