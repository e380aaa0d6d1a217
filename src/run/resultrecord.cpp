#include "run/resultrecord.h"

#include "base/textcut.h"
#include "results/durationtext.h"
#include "run/inifile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSaveFile>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <limits>

namespace resultrecord {

namespace {

// A user settings file of the renderer is a few kilobytes; anything far larger is not one.
constexpr qint64 maxSettingsBytes = 1 << 20;

// A text as printf's %s gives it: UTF-8, ending at the first NUL.
QByteArray printfText(const QString &text)
{
    return textcut::upToNul(text.toUtf8());
}

// printf's %f, with the decimal point the console report has always shown, whatever numeric
// locale the process runs under.
QByteArray fixedSixDecimals(double value)
{
    const int size = std::snprintf(nullptr, 0, "%f", value);
    if (size <= 0)
        return QByteArray();
    QByteArray bytes(size, '\0');
    std::snprintf(bytes.data(), size_t(size) + 1, "%f", value);
    const char *point = std::localeconv()->decimal_point;
    if (point && *point && qstrcmp(point, ".") != 0)
        bytes.replace(QByteArray(point), QByteArray("."));
    return bytes;
}

} // namespace

int reportTime(double ms)
{
    if (!(ms > 0.0)) // below zero, zero or not a number
        return 0;
    if (ms >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    return int(ms); // cut toward zero
}

int totalTime(int picTime, int videoTime)
{
    const qint64 sum = qint64(picTime) + qint64(videoTime);
    return int(
        qBound<qint64>(std::numeric_limits<int>::min(), sum, std::numeric_limits<int>::max()));
}

RenderReport parseReport(const QString &text)
{
    const QJsonObject report = QJsonDocument::fromJson(text.toUtf8()).object();
    RenderReport result;
    result.cid = report.value(QLatin1String("cid")).toString();
    const double fps = report.value(QLatin1String("fps")).toDouble();
    result.fps = std::isfinite(fps) && fps > 0.0 ? fps : 0.0;

    const QJsonValue items = report.value(QLatin1String("items"));
    result.hasItems = items.isArray();
    const QJsonArray list = items.toArray();
    for (const QJsonValue &entry : list) {
        const QJsonObject item = entry.toObject();
        const QString name = item.value(QLatin1String("name")).toString();
        const int time = reportTime(item.value(QLatin1String("time")).toDouble());
        // The later item of a kind stands; a name with both endings is the image.
        if (name.contains(QLatin1String(".png")))
            result.picTime = time;
        else if (name.contains(QLatin1String(".mp4")))
            result.videoTime = time;
    }
    return result;
}

int readQualitySetting(const QString &iniPath)
{
    bool ok = false;
    // Through the text, so that a number beyond the 32-bit range counts as junk, not as its
    // lower bits.
    const int quality
        = inifile::readTexts(iniPath, { QStringLiteral("Render/Quality") }, maxSettingsBytes)
              .first()
              .toInt(&ok);
    return ok ? quality : 0;
}

double readResolutionScale(const QString &iniPath)
{
    const QString text = inifile::readTexts(
        iniPath, { QStringLiteral("Immerse/ResolutionScale") }, maxSettingsBytes)
                             .first();
    if (text.isEmpty())
        return 1.0;
    bool ok = false;
    const double scale = text.toDouble(&ok);
    return ok && std::isfinite(scale) && scale > 0.0 ? scale : 0.0;
}

QString renderQualityName(int quality)
{
    switch (quality & 0xF00) {
    case 0x100:
        return QStringLiteral("lumen");
    case 0x200:
        return QStringLiteral("VexaGI");
    default:
        return QStringLiteral("-");
    }
}

QString gpuText(const RunRecord &run)
{
    // Filled in one pass: a second one would fill a "%1" of the name.
    return QStringLiteral("%1 %2 GB").arg(run.gpuInfo.name, QString::number(run.gpuInfo.vram));
}

QJsonObject buildRecord(const RunRecord &run, RecordForm form)
{
    QJsonObject record;
    record.insert(QStringLiteral("averageFPS"), run.averageFPS);
    record.insert(QStringLiteral("cpu"), run.cpuInfo);
    record.insert(QStringLiteral("gpu"), gpuText(run));
    record.insert(QStringLiteral("gpuDriverBrand"), run.gpuInfo.driverBrand);
    record.insert(QStringLiteral("gpuDriverVersion"), run.gpuInfo.driverVersion);
    record.insert(QStringLiteral("installerVersion"), run.installerVersion);
    record.insert(QStringLiteral("memory"), QStringLiteral("%1 GB").arg(run.totalMemory));
    record.insert(QStringLiteral("osVersion"), run.osInfo);
    record.insert(QStringLiteral("renderQuality"), run.renderQuality);
    record.insert(QStringLiteral("screen"), run.screenInfo);
    switch (form) {
    case RecordForm::Submission:
        record.insert(QStringLiteral("cid"), run.cid);
        record.insert(QStringLiteral("picTime"), QString::number(run.picTime));
        record.insert(QStringLiteral("videoTime"), QString::number(run.videoTime));
        break;
    case RecordForm::HeadlessFile:
        record.insert(QStringLiteral("picTime"), durationText(run.picTime));
        record.insert(QStringLiteral("videoTime"), durationText(run.videoTime));
        record.insert(QStringLiteral("totalTime"), durationText(run.totalTime));
        break;
    case RecordForm::HeadlessBare:
        break;
    }
    return record;
}

QByteArray recordText(const QJsonObject &record)
{
    return QJsonDocument(record).toJson(QJsonDocument::Indented);
}

QString headlessResultFolder(const QString &outputPath, const QString &installPath)
{
    QString folder = outputPath == QLatin1String(".") ? installPath : outputPath;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    return folder;
}

QString headlessResultFileName(const QDateTime &localTime)
{
    return QStringLiteral("VexaBenchmark_Result_%1.txt")
        .arg(localTime.toString(QStringLiteral("yyyyMMdd-hhmmss-zzz")));
}

bool writeResultFile(const QString &path, const QByteArray &bytes, QString *why)
{
    QSaveFile file(path);
    // Where the folder takes no new files but the file itself may be replaced, write it in place.
    file.setDirectWriteFallback(true);
    // Left uncommitted, the half-written copy is discarded. The bytes are pushed out before the
    // commit: the commit alone would replace the file even when only that last write failed,
    // as on a full disk.
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush()
        && file.commit())
        return true;
    if (why)
        *why = file.errorString();
    return false;
}

bool writeNewResultFile(QString *path, const QByteArray &bytes, QString *why)
{
    const QFileInfo wanted(*path);
    const QString stem = wanted.path() + QLatin1Char('/') + wanted.completeBaseName();
    const QString extension
        = wanted.suffix().isEmpty() ? QString() : QLatin1Char('.') + wanted.suffix();
    const auto failed = [why](const QString &reason) {
        if (why)
            *why = reason;
        return false;
    };
    // Enough for renders far quicker than any real one; beyond them something else is wrong.
    constexpr int maxSuffix = 1000;
    for (int suffix = 1; suffix <= maxSuffix; ++suffix) {
        const QString name
            = suffix == 1 ? *path : stem + QLatin1Char('-') + QString::number(suffix) + extension;
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (QFileInfo::exists(name) || QFileInfo(name).isSymLink())
                continue;
            return failed(file.errorString());
        }
        if (file.write(bytes) == bytes.size() && file.flush()) {
            file.close();
            if (file.error() == QFileDevice::NoError) {
                *path = name;
                return true;
            }
        }
        const QString reason = file.errorString();
        // Only what this call made is removed: the file was new. Closed first, as a failed
        // close would keep QFile::remove() from removing it.
        file.close();
        QFile::remove(name);
        return failed(reason);
    }
    return failed(QStringLiteral("every name up to -%1 is taken").arg(maxSuffix));
}

QByteArray consoleReport(
    const RunRecord &run, const QString &savedTo, bool saved, const QString &why)
{
    QByteArray text;
    text += "Vexa Benchmark Test Results:\n";
    text += "averageFPS: " + fixedSixDecimals(run.averageFPS) + '\n';
    text += "picTime: " + printfText(durationText(run.picTime)) + '\n';
    text += "videoTime: " + printfText(durationText(run.videoTime)) + '\n';
    text += "totalTime: " + printfText(durationText(run.totalTime)) + '\n';
    text += "gpu: " + printfText(run.gpuInfo.name) + ' ' + QByteArray::number(run.gpuInfo.vram)
        + " GB\n";
    text += "gpuDriverVersion: " + printfText(run.gpuInfo.driverVersion) + '\n';
    text += "gpuDriverBrand: " + printfText(run.gpuInfo.driverBrand) + '\n';
    text += "cpu: " + printfText(run.cpuInfo) + '\n';
    text += "memory: " + printfText(run.totalMemory) + '\n';
    text += "osVersion: " + printfText(run.osInfo) + '\n';
    text += "screen: " + printfText(run.screenInfo) + '\n';
    text += "installerVersion: " + printfText(run.installerVersion) + "\n\n";
    if (!savedTo.isEmpty()) {
        // A file that could not be written is never announced as saved.
        text += saved ? "\nThe results above have been saved to "
                      : "\nThe results above could not be saved to ";
        text += printfText(savedTo);
        if (!saved && !why.isEmpty())
            text += ": " + why.toUtf8();
        text += '\n';
    }
    return text;
}

} // namespace resultrecord
