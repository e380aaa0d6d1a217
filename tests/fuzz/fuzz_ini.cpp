// Any bytes as the renderer's "config.ini" and as its "usr.ini", written to a file and read as
// the installation check and the result gathering read them: the installer version and the
// environment word as texts, the quality setting as a whole number. Where QSettings can read the
// file safely, every value reads as QSettings' text of it, save for names QSettings tells apart
// by letter case alone.
#include "results/submission.h"
#include "run/inifile.h"
#include "run/resultrecord.h"
#include "run/versioncheck.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace {

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) { }

QTemporaryDir *folder = nullptr;
qint64 inputNumber = 0;

// The checks' limit on a settings file of the renderer's.
constexpr qint64 settingsSizeLimit = 1024 * 1024;

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// Whether QSettings can read the bytes without rebuilding a value from a binary stream, and
// without taking bytes beyond ASCII as Latin-1, which the reader takes as UTF-8. What QSettings
// may drop between the characters of a value is dropped (quotes, escapes, blanks) before looking
// for "Variant(" and "DateTime("; hexadecimal and octal escapes could spell them at all.
bool safeForQSettings(const QByteArray &text)
{
    QByteArray joined;
    joined.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        // QSettings also cuts a key at a NUL byte, which the reader keeps, and takes a "%"
        // that starts no escape of a name in a way of its own.
        if (uchar(c) >= 0x80 || c == '\0' || c == '%')
            return false;
        if (c == '\\') {
            if (i + 1 >= text.size())
                break;
            const char escaped = text.at(++i);
            if (uchar(escaped) >= 0x80 || escaped == '\0' || escaped == '%' || escaped == 'x'
                || (escaped >= '0' && escaped <= '7'))
                return false;
            continue;
        }
        if (c == '"' || c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        joined.append(c);
    }
    return !joined.contains("Variant(") && !joined.contains("DateTime(");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qInstallMessageHandler(dropMessage);
    // Types of the GUI need the application object the program has.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    new QApplication(*argc, *argv);
    folder = new QTemporaryDir;
    // The fuzzer ends with exit() once its time is up; the folder goes with it.
    std::atexit([] { delete folder; });
    return folder->isValid() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // QSettings keeps the files it read and reads one again only when its size or time of change
    // differs: each input is given a time of its own.
    const QString path = folder->filePath(QStringLiteral("settings.ini"));
    {
        QFile file(path);
        require(file.open(QIODevice::WriteOnly)
            && file.write(reinterpret_cast<const char *>(data), qint64(size)) == qint64(size)
            && file.flush());
        require(file.setFileTime(QDateTime::fromSecsSinceEpoch(++inputNumber, Qt::UTC),
            QFileDevice::FileModificationTime));
    }

    const QStringList config = inifile::readTexts(path,
        { QStringLiteral("Version/InstallerVersion"), QStringLiteral("Environment/env") },
        settingsSizeLimit);
    require(config.size() == 2);
    versioncheck::installerVersionPasses(config.at(0), versioncheck::minimumInstallerVersion());
    const QString url = submission::submissionUrl(config.at(1));
    require(url.isEmpty() || url.startsWith(QLatin1String("https://")));

    const int quality = resultrecord::readQualitySetting(path);
    const QString name = resultrecord::renderQualityName(quality);
    require(name == QLatin1String("lumen") || name == QLatin1String("VexaGI")
        || name == QLatin1String("-"));

    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    if (safeForQSettings(bytes)) {
        // Every key QSettings finds, not only those the program reads, reads the same.
        const QSettings settings(path, QSettings::IniFormat);
        const QStringList keys = settings.allKeys();
        const QStringList texts = inifile::readTexts(path, keys, settingsSizeLimit);
        // Here QSettings tells names apart by letter case, which the reader does not.
        QHash<QString, int> spellings;
        for (const QString &key : keys)
            ++spellings[key.toCaseFolded()];
        require(texts.size() == keys.size());
        for (int i = 0; i < keys.size(); ++i) {
            // QSettings matches names holding a control character in a way of its own, and
            // takes a few odd spellings of its size, point and rectangle forms as those types.
            const QString &key = keys.at(i);
            const bool plainName = std::none_of(
                key.cbegin(), key.cend(), [](QChar c) { return c.unicode() < 0x20; });
            const QVariant value = settings.value(key);
            const bool geometry = value.userType() == QMetaType::QSize
                || value.userType() == QMetaType::QPoint || value.userType() == QMetaType::QRect
                || texts.at(i).startsWith(QLatin1String("@Size("))
                || texts.at(i).startsWith(QLatin1String("@Point("))
                || texts.at(i).startsWith(QLatin1String("@Rect("));
            if (plainName && !geometry && spellings.value(key.toCaseFolded()) == 1)
                require(texts.at(i) == value.toString());
        }
    }
    return 0;
}
