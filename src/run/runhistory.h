#pragma once

#include "run/resultrecord.h"

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QVector>

#include <functional>

// The local history of completed runs: one line of JSON per run in the user's history file, so
// that a run can be compared with the ones before it without any service.
namespace runhistory {

// The form of the lines this program writes. A reader skips lines of a later form, whose meaning
// it cannot know, as it skips damaged ones.
constexpr int lineFormat = 1;
// The most of the file's end that is read. Thousands of lines fit; an older line matters only as
// the run a later one is compared with.
constexpr qint64 readLimit = 4 << 20;
// The first piece of the file's end that is read: a hundred lines or so. Each further piece is
// four times the one before, until what was read is enough, so that reading costs what is
// needed and not what the file has grown to.
constexpr qint64 firstReadBytes = 64 << 10;
// Runs shown by --history.
constexpr int shownRuns = 20;

struct Entry
{
    QDateTime time; // UTC
    QString mode; // "headless" or "windowed"
    QString programVersion;
    QString rendererVersion;
    QString renderQuality;
    // The renderer's resolution scale; 0 where the line does not say (lines of earlier
    // versions), which makes the render comparable with none for its time.
    double resolutionScale = 0.0;
    double averageFPS = 0.0;
    int picTime = 0; // milliseconds
    int videoTime = 0;
    int totalTime = 0;
    QString cid;
    QString cpu;
    QString gpu; // "name N GB", as the record writes it
    QString gpuDriverBrand;
    QString gpuDriverVersion;
    QString memory; // "N GB"
    QString osVersion;
    QString screen;
    // What else went on during the render; empty when nothing was watched.
    QJsonObject conditions;
    bool disturbed = false;
};

// The run of a completed render, from the record's values.
Entry entryFor(
    const RunRecord &run, const QDateTime &utcTime, bool silence, const QString &programVersion);

// The entry's line, ending in a line feed.
QByteArray lineFor(const Entry &entry);
// The entry of one line; false for a line that is damaged, incomplete or of a later form.
bool readLine(const QByteArray &line, Entry *entry);
QJsonObject entryJson(const Entry &entry);

// The entries of a file's text in their order. When the text is only the file's end
// (wholeFile false), its first line may be cut and is left out.
QVector<Entry> readEntries(const QByteArray &text, bool wholeFile);

// Runs on the same machine count as comparable when processor, graphics card and memory match:
// a new driver or system update is what a comparison is for.
QString machineKey(const Entry &entry);

struct Row
{
    Entry entry;
    // The total time against the previous run of the same quality and machine, in percent;
    // below 0 is faster.
    bool hasChange = false;
    double changePercent = 0.0;
};

// The last count entries with their change.
QVector<Row> lastRows(const QVector<Entry> &entries, int count);
// Whether the entries hold count entries (or all there are) and, for each of the last count,
// the earlier run it is compared with where the file has one: what lastRows needs.
bool enoughForRows(const QVector<Entry> &entries, int count);

// The rows as a table for the console, in local time, or one line saying the history is empty.
QString tableText(const QVector<Row> &rows, const QString &path);
// The rows as a JSON array of their entries, each with its "changePercent" (null when there is
// no earlier run to compare with).
QByteArray jsonText(const QVector<Row> &rows);

// The history file below the user's data folder.
QString historyPath(const QString &dataFolder);

// Appends the entry's line to the file at path; false with the reason when it failed.
bool append(const QString &path, const Entry &entry, QString *error);
// The entries of the file's end at path; a missing file holds none. False with the reason when
// the file could not be read.
bool load(const QString &path, QVector<Entry> *entries, QString *error);
// The same, read from the end in growing pieces until enough says the entries read suffice, the
// whole file is read or readLimit is reached.
bool loadUntil(const QString &path, const std::function<bool(const QVector<Entry> &)> &enough,
    QVector<Entry> *entries, QString *error);

} // namespace runhistory
