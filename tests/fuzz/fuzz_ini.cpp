// Any bytes as the renderer's "config.ini" and as its "usr.ini", written to a file and read as
// the installation check and the result gathering read them: the installer version and the
// environment word as texts, the quality setting as a whole number. A file that is let through
// to QSettings must hold no value that QSettings would rebuild as another type than text.
#include "inifile.h"
#include "resultrecord.h"
#include "submission.h"
#include "versioncheck.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QtGlobal>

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

// The types QSettings makes of an INI value without a binary stream: texts, lists of them, and
// its own forms "@ByteArray(...)", "@Size(...)", "@Point(...)", "@Rect(...)", "@Invalid()".
bool plainValue(const QVariant &value)
{
    switch (value.userType()) {
    case QMetaType::UnknownType:
    case QMetaType::QString:
    case QMetaType::QStringList:
    case QMetaType::QByteArray:
    case QMetaType::QSize:
    case QMetaType::QPoint:
    case QMetaType::QRect:
        return true;
    case QMetaType::QVariantList:
        for (const QVariant &item : value.toList()) {
            if (!plainValue(item))
                return false;
        }
        return true;
    default:
        return false;
    }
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

    if (inifile::holdsOnlyText(
            QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)))) {
        // Every section, not only those the program reads.
        const QSettings settings(path, QSettings::IniFormat);
        for (const QString &key : settings.allKeys())
            require(plainValue(settings.value(key)));
    }
    return 0;
}
