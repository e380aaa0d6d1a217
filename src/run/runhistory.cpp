/*
 * Turns a completed run into one compact JSON line, appends it to a file under a lock, and later
 * reads lines back to compare runs. Data goes out from entryFor through lineFor to append. It
 * comes back from load or loadUntil through readEntries and readLine, and lastRows then finds each
 * run's predecessor for tableText or jsonText. entryJson and readLine must agree on key names and
 * on what an absent key means. Nothing is kept between calls.
 */
#include "run/runhistory.h"

#include "platform/lockedfile.h"
#include "platform/userfolder.h"
#include "results/durationtext.h"
#include "run/displaywidth.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <climits>
#include <cmath>

namespace runhistory {

namespace {

const QString machineName = QStringLiteral("machine");
const QString conditionsName = QStringLiteral("conditions");
// The widest a text from the file is shown in the table: the file is the user's, but anything
// may have written into it.
constexpr int cellLimit = 24;

// Accepts only a JSON number that is whole and between 0 and INT_MAX, and writes *ms only then.
// 1500 passes; 1500.5, -1 and the string "1500" fail, and readLine then drops the whole line.
bool readTime(const QJsonObject &line, const char *key, int *ms)
{
    const QJsonValue value = line.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // The range has to be tested before the conversion below, since converting a double that int
    // cannot hold is undefined.
    if (!(number >= 0.0 && number <= INT_MAX) || number != std::floor(number))
        return false;
    *ms = int(number);
    return true;
}

// A missing key or a value that is not a string gives an empty text, so descriptive fields never
// make a line unreadable.
QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// One line of the table holds no line breaks, tabs or other control characters, and no text
// that pushes the columns apart.
QString cell(const QString &value)
{
    QString shown;
    // Control characters are replaced before the width is measured, so that the limit applies to
    // the text as it will be printed.
    for (const QChar c : value)
        shown += c.category() == QChar::Other_Control ? QChar(QLatin1Char('?')) : c;
    // Cutting to 23 columns leaves the last of the 24 for the ellipsis.
    if (displaywidth::columns(shown) > cellLimit)
        shown = displaywidth::cut(shown, cellLimit - 1) + QChar(0x2026);
    return shown;
}

// QString::number writes a minus but no plus, so the plus is added here: 12.5 gives "+12.5 %", -3
// gives "-3.0 %" and 0 gives "0.0 %".
QString changeText(const Row &row)
{
    if (!row.hasChange)
        return QString();
    return (row.changePercent > 0 ? QStringLiteral("+") : QString())
        + QString::number(row.changePercent, 'f', 1) + QStringLiteral(" %");
}

} // namespace

// conditions and disturbed are not filled from the record and keep their defaults; a caller that
// knows them has to set them before the entry is written.
Entry entryFor(
    const RunRecord &run, const QDateTime &utcTime, bool silence, const QString &programVersion)
{
    Entry entry;
    entry.time = utcTime.toUTC();
    entry.mode = silence ? QStringLiteral("headless") : QStringLiteral("windowed");
    entry.programVersion = programVersion;
    entry.rendererVersion = run.installerVersion;
    entry.renderQuality = run.renderQuality;
    entry.resolutionScale = run.resolutionScale;
    entry.averageFPS = run.averageFPS;
    entry.picTime = run.picTime;
    entry.videoTime = run.videoTime;
    entry.totalTime = run.totalTime;
    entry.cid = run.cid;
    entry.cpu = run.cpuInfo;
    entry.gpu = resultrecord::gpuText(run);
    entry.gpuDriverBrand = run.gpuInfo.driverBrand;
    entry.gpuDriverVersion = run.gpuInfo.driverVersion;
    // machineKey compares this text as it stands. Writing the unit differently would keep new runs
    // from matching the lines already in a file.
    entry.memory = run.totalMemory + QStringLiteral(" GB");
    entry.osVersion = run.osInfo;
    entry.screen = run.screenInfo;
    return entry;
}

// Both the history's lines and jsonText are built from this object, so a changed key changes the
// stored form and the printed one alike.
QJsonObject entryJson(const Entry &entry)
{
    // A UTC time is written with a closing Z, which lets readLine restore the same instant
    // whatever time zone the reader is in.
    QJsonObject json { { QStringLiteral("format"), lineFormat },
        { QStringLiteral("time"), entry.time.toUTC().toString(Qt::ISODateWithMs) },
        { QStringLiteral("mode"), entry.mode },
        { QStringLiteral("programVersion"), entry.programVersion },
        { QStringLiteral("rendererVersion"), entry.rendererVersion },
        { QStringLiteral("renderQuality"), entry.renderQuality },
        { QStringLiteral("averageFPS"), entry.averageFPS },
        { QStringLiteral("picTime"), entry.picTime },
        { QStringLiteral("videoTime"), entry.videoTime },
        { QStringLiteral("totalTime"), entry.totalTime }, { QStringLiteral("cid"), entry.cid },
        { QStringLiteral("disturbed"), entry.disturbed } };
    json.insert(machineName,
        QJsonObject { { QStringLiteral("cpu"), entry.cpu }, { QStringLiteral("gpu"), entry.gpu },
            { QStringLiteral("gpuDriverBrand"), entry.gpuDriverBrand },
            { QStringLiteral("gpuDriverVersion"), entry.gpuDriverVersion },
            { QStringLiteral("memory"), entry.memory },
            { QStringLiteral("osVersion"), entry.osVersion },
            { QStringLiteral("screen"), entry.screen } });
    // Conditions that are empty are left out; readLine turns the missing key back into an empty
    // object.
    if (!entry.conditions.isEmpty())
        json.insert(conditionsName, entry.conditions);
    // 0 stands for an unknown scale and is not written, and readLine gives 0 again for the missing
    // key.
    if (entry.resolutionScale > 0.0)
        json.insert(QStringLiteral("resolutionScale"), entry.resolutionScale);
    return json;
}

QByteArray lineFor(const Entry &entry)
{
    // Compact JSON has no line breaks of its own and escapes those inside strings, so the line
    // feed added here is the only one and readEntries can split on it.
    return QJsonDocument(entryJson(entry)).toJson(QJsonDocument::Compact) + '\n';
}

// The values are gathered in a local entry and copied at the end, so *entry is unchanged when the
// line is refused.
bool readLine(const QByteArray &line, Entry *entry)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject json = document.object();
    // A missing or non-numeric format becomes -1 and is refused like any other number than
    // lineFormat.
    if (json.value(QStringLiteral("format")).toDouble(-1) != lineFormat)
        return false;

    Entry read;
    read.time = QDateTime::fromString(text(json, "time"), Qt::ISODateWithMs).toUTC();
    const QJsonValue fps = json.value(QStringLiteral("averageFPS"));
    // The time, the frame rate and the three durations are required, as a row cannot be shown or
    // compared without them. Every field read after this check falls back to a default.
    if (!read.time.isValid() || !fps.isDouble() || !std::isfinite(fps.toDouble())
        || fps.toDouble() < 0.0 || !readTime(json, "picTime", &read.picTime)
        || !readTime(json, "videoTime", &read.videoTime)
        || !readTime(json, "totalTime", &read.totalTime))
        return false;
    read.averageFPS = fps.toDouble();
    read.mode = text(json, "mode");
    read.programVersion = text(json, "programVersion");
    read.rendererVersion = text(json, "rendererVersion");
    read.renderQuality = text(json, "renderQuality");
    const double scale = json.value(QStringLiteral("resolutionScale")).toDouble(0.0);
    read.resolutionScale = std::isfinite(scale) && scale > 0.0 ? scale : 0.0;
    read.cid = text(json, "cid");
    const QJsonObject machine = json.value(machineName).toObject();
    read.cpu = text(machine, "cpu");
    read.gpu = text(machine, "gpu");
    read.gpuDriverBrand = text(machine, "gpuDriverBrand");
    read.gpuDriverVersion = text(machine, "gpuDriverVersion");
    read.memory = text(machine, "memory");
    read.osVersion = text(machine, "osVersion");
    read.screen = text(machine, "screen");
    read.conditions = json.value(conditionsName).toObject();
    read.disturbed = json.value(QStringLiteral("disturbed")).toBool();
    *entry = read;
    return true;
}

QVector<Entry> readEntries(const QByteArray &text, bool wholeFile)
{
    QVector<Entry> entries;
    const QList<QByteArray> lines = text.split('\n');
    // A partial text loses its first piece even if the cut happened to fall exactly between two
    // lines, because the text alone cannot tell.
    for (int i = wholeFile ? 0 : 1; i < lines.size(); ++i) {
        Entry entry;
        // The line feed that ends the last line leaves an empty piece after the split, which is
        // passed over here. A damaged line is dropped without affecting its neighbours.
        if (!lines.at(i).trimmed().isEmpty() && readLine(lines.at(i), &entry))
            entries.append(entry);
    }
    return entries;
}

// The separator keeps the parts apart: without it, "ab" with "c" would give the same key as "a"
// with "bc".
QString machineKey(const Entry &entry)
{
    return entry.cpu + QLatin1Char('\n') + entry.gpu + QLatin1Char('\n') + entry.memory;
}

QVector<Row> lastRows(const QVector<Entry> &entries, int count)
{
    QVector<Row> rows;
    // With 25 entries and a count of 20, the rows are made from indexes 5 to 24; with fewer than
    // 20 entries, from all of them.
    for (int i = qMax(0, entries.size() - count); i < entries.size(); ++i) {
        Row row;
        row.entry = entries.at(i);
        const QString machine = machineKey(row.entry);
        // The search goes back to the first entry, beyond the rows shown, so even the oldest row
        // can have a change.
        for (int j = i - 1; j >= 0; --j) {
            const Entry &earlier = entries.at(j);
            if (earlier.renderQuality != row.entry.renderQuality || machineKey(earlier) != machine)
                continue;
            // The nearest match ends the search even when its total time is 0. The row then shows
            // no change, which avoids a division by zero and a comparison with some older run.
            if (earlier.totalTime > 0) {
                row.hasChange = true;
                // 5000 ms after 4000 ms gives 100 * 1000 / 4000 = 25, and 3000 ms after 4000 ms
                // gives -25.
                row.changePercent
                    = 100.0 * (double(row.entry.totalTime) - earlier.totalTime) / earlier.totalTime;
            }
            break;
        }
        rows.append(row);
    }
    return rows;
}

bool enoughForRows(const QVector<Entry> &entries, int count)
{
    // This also keeps the start index below from being negative.
    if (entries.size() < count)
        return false;
    for (int i = entries.size() - count; i < entries.size(); ++i) {
        const QString machine = machineKey(entries.at(i));
        bool found = false;
        // The match must be the same as in lastRows, or loadUntil could stop before the entry that
        // lastRows looks for. A match with a total time of 0 counts as well, since lastRows stops
        // there too.
        for (int j = i - 1; j >= 0 && !found; --j) {
            found = entries.at(j).renderQuality == entries.at(i).renderQuality
                && machineKey(entries.at(j)) == machine;
        }
        // A run without any predecessor ends here too, so loadUntil reads on until the whole file
        // or the limit is reached.
        if (!found)
            return false;
    }
    return true;
}

QString tableText(const QVector<Row> &rows, const QString &path)
{
    if (rows.isEmpty())
        return QCoreApplication::translate(
                   "RunHistory", "The history is empty: no run has been added to %1 yet.")
                   .arg(path)
            + QLatin1Char('\n');

    // All lines are collected first, because a column's width is known only once its widest cell,
    // heading included, has been measured.
    QVector<QStringList> lines;
    lines.append({ QCoreApplication::translate("RunHistory", "Date"),
        QCoreApplication::translate("RunHistory", "Renderer"),
        QCoreApplication::translate("RunHistory", "Quality"),
        QCoreApplication::translate("RunHistory", "FPS"),
        QCoreApplication::translate("RunHistory", "Total time"),
        QCoreApplication::translate("RunHistory", "Change"), QString() });
    bool anyDisturbed = false;
    for (const Row &row : rows) {
        anyDisturbed = anyDisturbed || row.entry.disturbed;
        // Only the texts taken from the file go through cell; the date, the numbers and the change
        // are formatted here and cannot hold control characters.
        lines.append({ row.entry.time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd hh:mm")),
            cell(row.entry.rendererVersion), cell(row.entry.renderQuality),
            QString::number(row.entry.averageFPS, 'f', 2), durationText(row.entry.totalTime),
            changeText(row), row.entry.disturbed ? QStringLiteral("*") : QString() });
    }
    QVector<int> widths(lines.first().size(), 0);
    for (const QStringList &line : lines) {
        for (int column = 0; column < line.size(); ++column)
            widths[column] = qMax(widths.at(column), displaywidth::columns(line.at(column)));
    }
    QString table;
    for (const QStringList &line : lines) {
        QString shown;
        for (int column = 0; column < line.size(); ++column)
            shown += displaywidth::padded(line.at(column), widths.at(column) + 2);
        // Trimming removes the padding after the last filled column, such as the empty place of
        // the star.
        table += shown.trimmed() + QLatin1Char('\n');
    }
    table += QCoreApplication::translate("RunHistory",
                 "Change: the total time against the previous run of the same quality on "
                 "the same machine; below 0 is faster.")
        + QLatin1Char('\n');
    if (anyDisturbed)
        table += QCoreApplication::translate(
                     "RunHistory", "*: something else took the machine's time during the render.")
            + QLatin1Char('\n');
    return table;
}

// Texts are given in full here, without the shortening of cell, as JSON escapes control characters
// itself.
QByteArray jsonText(const QVector<Row> &rows)
{
    QJsonArray array;
    for (const Row &row : rows) {
        QJsonObject json = entryJson(row.entry);
        json.insert(QStringLiteral("changePercent"),
            row.hasChange ? QJsonValue(row.changePercent) : QJsonValue(QJsonValue::Null));
        array.append(json);
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

// The placeholder is not expanded. It makes the path relative, which is how append, load's check
// of the path included, recognises that there is no data folder.
QString historyPath(const QString &dataFolder)
{
    // Without a data folder the path says where it would have been, and is no place to write.
    return (dataFolder.isEmpty() ? QStringLiteral("$XDG_DATA_HOME") : dataFolder)
        + QStringLiteral("/VexaBenchmark/history.jsonl");
}

bool append(const QString &path, const Entry &entry, QString *error)
{
    // A relative path would otherwise be resolved against the current folder. error is written
    // without a test, so it must point to a string.
    if (!QDir::isAbsolutePath(path)) {
        *error = platform::noBaseFolder("XDG_DATA_HOME");
        return false;
    }
    return platform::appendLocked(path, lineFor(entry), error);
}

bool load(const QString &path, QVector<Entry> *entries, QString *error)
{
    if (!QDir::isAbsolutePath(path)) {
        *error = platform::noBaseFolder("XDG_DATA_HOME");
        return false;
    }
    QByteArray text;
    bool wholeFile = true;
    // *entries is replaced only after a successful read; on failure it keeps what the caller had
    // in it.
    if (!platform::readTailLocked(path, readLimit, &text, &wholeFile, error))
        return false;
    *entries = readEntries(text, wholeFile);
    return true;
}

bool loadUntil(const QString &path, const std::function<bool(const QVector<Entry> &)> &enough,
    QVector<Entry> *entries, QString *error)
{
    // The pieces are 64 KiB, 256 KiB, 1 MiB and 4 MiB, so the fourth one reaches readLimit and
    // ends the loop at the latest. Each piece starts again from the file's end and replaces the
    // entries of the one before. If a later read fails, *entries still holds those of the earlier
    // piece.
    for (qint64 piece = firstReadBytes;; piece *= 4) {
        QByteArray text;
        bool wholeFile = true;
        const qint64 bytes = qMin(piece, readLimit);
        if (!platform::readTailLocked(path, bytes, &text, &wholeFile, error))
            return false;
        *entries = readEntries(text, wholeFile);
        // enough is asked last, so it is not called when there is nothing more to read.
        if (wholeFile || bytes == readLimit || enough(*entries))
            return true;
    }
}

} // namespace runhistory
