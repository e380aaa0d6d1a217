#pragma once

#include "results/runrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>

// The renderer's render report, the result record built from it, and the texts of the
// headless mode.
namespace resultrecord {

// What the render report says, once read.
struct RenderReport
{
    bool hasItems = false; // "items" is an array; without it there are no results at all
    QString cid;
    double fps = 0.0;
    int picTime = 0; // milliseconds
    int videoTime = 0; // milliseconds
};

// The most of a report file that is read; the renderer's report is a few hundred bytes.
constexpr qint64 maxReportBytes = 1 << 20;

// Reads the report's text (the file's UTF-8 up to its first NUL byte). Text that is not a JSON
// object reads as an empty object, which has no "items". Times are whole milliseconds, cut toward
// zero; a time below zero or not a number counts as 0 and one beyond the 32-bit range as the
// longest time an int holds, so that a result is never shown faster or with another sign than the
// renderer measured. A frame rate below zero or not finite counts as 0.
RenderReport parseReport(const QString &text);

// Render time in milliseconds from a report number.
int reportTime(double ms);

// The sum of two render times, held at the longest time an int holds.
int totalTime(int picTime, int videoTime);

// The renderer's quality setting, "Render/Quality" in its INI file; 0 when the file or the key is
// missing or the value is not a whole number.
int readQualitySetting(const QString &iniPath);
// The renderer's resolution scale, "Immerse/ResolutionScale" in the same file: 1 where it is
// not set, 0 where it holds no number above 0.
double readResolutionScale(const QString &iniPath);

// "lumen", "VexaGI" or "-" for a quality setting.
QString renderQualityName(int quality);

// The card as the record and the history name it, "<name> <memory> GB"; the name stays as the
// card gives it, "%1" and all.
QString gpuText(const RunRecord &run);

// The forms of the result record.
enum class RecordForm {
    Submission, // windowed: raw milliseconds and the case identifier, for the service
    HeadlessFile, // headless with an output folder: formatted times and their total
    HeadlessBare, // headless without an output folder: no times at all
};

QJsonObject buildRecord(const RunRecord &run, RecordForm form);

// The record's text as it goes to a file, the log and the service: indented by four blanks, keys
// in ascending order, a line feed after the closing brace.
QByteArray recordText(const QJsonObject &record);

// The folder of the headless result file: "." stands for the renderer's folder, and the folder
// ends in "/".
QString headlessResultFolder(const QString &outputPath, const QString &installPath);

// "VexaBenchmark_Result_yyyyMMdd-hhmmss-zzz.txt" for the local time given.
QString headlessResultFileName(const QDateTime &localTime);

// Replaces the file at path with bytes; false when any step of the writing failed, in which
// case no half-written file is left in its place, and why says the system's reason.
bool writeResultFile(const QString &path, const QByteArray &bytes, QString *why = nullptr);

// Writes bytes to a file made new at *path, never replacing one: where that name is taken (a
// clock stepped back, two files in one millisecond), "-2", "-3", ... goes before the extension,
// and *path becomes the name written. False when no new file could be written whole; what was
// begun is removed, and why says the system's reason.
bool writeNewResultFile(QString *path, const QByteArray &bytes, QString *why = nullptr);

// The console report of a headless run. savedTo is the result file's path, empty when no file
// was to be written; saved tells whether writing it worked, and why, when it did not, what the
// system said.
QByteArray consoleReport(
    const RunRecord &run, const QString &savedTo, bool saved, const QString &why = QString());

} // namespace resultrecord
