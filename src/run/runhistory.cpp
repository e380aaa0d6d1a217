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

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace runhistory {

namespace {

const QString machineName = QStringLiteral("machine");
const QString conditionsName = QStringLiteral("conditions");
// The widest a text from the file is shown in the table: the file is the user's, but anything
// may have written into it.
constexpr int cellLimit = 24;

bool readTime(const QJsonObject &line, const char *key, int *ms)
{
    const QJsonValue value = line.value(QLatin1String(key));
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    if (!(number >= 0.0 && number <= INT_MAX) || number != std::floor(number))
        return false;
    *ms = int(number);
    return true;
}

QString text(const QJsonObject &object, const char *key)
{
    return object.value(QLatin1String(key)).toString();
}

// One line of the table holds no line breaks, tabs or other control characters, and no text
// that pushes the columns apart.
QString cell(const QString &value)
{
    QString shown;
    for (const QChar c : value)
        shown += c.category() == QChar::Other_Control ? QChar(QLatin1Char('?')) : c;
    if (displaywidth::columns(shown) > cellLimit)
        shown = displaywidth::cut(shown, cellLimit - 1) + QChar(0x2026);
    return shown;
}

QString changeText(const Row &row)
{
    if (!row.hasChange)
        return QString();
    return (row.changePercent > 0 ? QStringLiteral("+") : QString())
        + QString::number(row.changePercent, 'f', 1) + QStringLiteral(" %");
}

} // namespace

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
    entry.memory = run.totalMemory + QStringLiteral(" GB");
    entry.osVersion = run.osInfo;
    entry.screen = run.screenInfo;
    return entry;
}

QJsonObject entryJson(const Entry &entry)
{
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
    if (!entry.conditions.isEmpty())
        json.insert(conditionsName, entry.conditions);
    if (entry.resolutionScale > 0.0)
        json.insert(QStringLiteral("resolutionScale"), entry.resolutionScale);
    return json;
}

QByteArray lineFor(const Entry &entry)
{
    return QJsonDocument(entryJson(entry)).toJson(QJsonDocument::Compact) + '\n';
}

bool readLine(const QByteArray &line, Entry *entry)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject json = document.object();
    if (json.value(QStringLiteral("format")).toDouble(-1) != lineFormat)
        return false;

    Entry read;
    read.time = QDateTime::fromString(text(json, "time"), Qt::ISODateWithMs).toUTC();
    const QJsonValue fps = json.value(QStringLiteral("averageFPS"));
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
    for (int i = wholeFile ? 0 : 1; i < lines.size(); ++i) {
        Entry entry;
        if (!lines.at(i).trimmed().isEmpty() && readLine(lines.at(i), &entry))
            entries.append(entry);
    }
    return entries;
}

QString machineKey(const Entry &entry)
{
    return entry.cpu + QLatin1Char('\n') + entry.gpu + QLatin1Char('\n') + entry.memory;
}

QVector<Row> lastRows(const QVector<Entry> &entries, int count)
{
    QVector<Row> rows;
    for (int i = qMax(0, entries.size() - count); i < entries.size(); ++i) {
        Row row;
        row.entry = entries.at(i);
        const QString machine = machineKey(row.entry);
        for (int j = i - 1; j >= 0; --j) {
            const Entry &earlier = entries.at(j);
            if (earlier.renderQuality != row.entry.renderQuality || machineKey(earlier) != machine)
                continue;
            if (earlier.totalTime > 0) {
                row.hasChange = true;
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
    if (entries.size() < count)
        return false;
    for (int i = entries.size() - count; i < entries.size(); ++i) {
        const QString machine = machineKey(entries.at(i));
        bool found = false;
        for (int j = i - 1; j >= 0 && !found; --j) {
            found = entries.at(j).renderQuality == entries.at(i).renderQuality
                && machineKey(entries.at(j)) == machine;
        }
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

QString historyPath(const QString &dataFolder)
{
    // Without a data folder the path says where it would have been, and is no place to write.
    return (dataFolder.isEmpty() ? QStringLiteral("$XDG_DATA_HOME") : dataFolder)
        + QStringLiteral("/VexaBenchmark/history.jsonl");
}

bool append(const QString &path, const Entry &entry, QString *error)
{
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
    if (!platform::readTailLocked(path, readLimit, &text, &wholeFile, error))
        return false;
    *entries = readEntries(text, wholeFile);
    return true;
}

namespace {

// A run of the file, or of the caller, that waits for the earlier run it is compared with.
struct Sought
{
    QString quality;
    QString machine;
    // Only a run with a total time, at the same resolution, will do: the time a render takes.
    bool needsTime = false;
    double resolutionScale = 0.0;
    // The texts, quoted, that a line without escapes holds when it is of this machine and
    // quality: the processor first, which tells machines apart soonest. Looked for with a
    // table of skips, as a line holds many quotes and other texts.
    struct Needle
    {
        explicit Needle(std::string text)
            : text(std::move(text))
            , searcher(this->text.cbegin(), this->text.cend())
        { }
        Needle(const Needle &) = delete;
        Needle &operator=(const Needle &) = delete;
        bool in(std::string_view line) const
        {
            return std::search(line.cbegin(), line.cend(), searcher) != line.cend();
        }
        const std::string text;
        const std::boyer_moore_horspool_searcher<std::string::const_iterator> searcher;
    };
    std::vector<std::shared_ptr<const Needle>> needles;
    bool everyLine = false; // no text tells its lines: every one is read
};

std::string quoted(const QString &text)
{
    return '"' + text.toUtf8().toStdString() + '"';
}

bool holdsAll(
    std::string_view line, const std::vector<std::shared_ptr<const Sought::Needle>> &needles)
{
    for (const auto &needle : needles) {
        if (!needle->in(line))
            return false;
    }
    return true;
}

Sought soughtFor(const Entry &entry, bool needsTime)
{
    Sought sought;
    sought.quality = entry.renderQuality;
    sought.machine = machineKey(entry);
    sought.needsTime = needsTime;
    sought.resolutionScale = entry.resolutionScale;
    const QString texts[] = { entry.cpu, entry.gpu, entry.memory, entry.renderQuality };
    // A missing value reads as an empty one, and bytes that are not text as the replacement
    // character: neither is in the line as it is read.
    for (const QString &text : texts) {
        if (text.contains(QChar::ReplacementCharacter)) {
            sought.everyLine = true;
            return sought;
        }
    }
    for (const QString &text : texts) {
        if (!text.isEmpty())
            sought.needles.push_back(std::make_shared<const Sought::Needle>(quoted(text)));
    }
    return sought;
}

// The reading of one file's end, newest line first.
class BackwardReader
{
public:
    BackwardReader(int newest, const QVector<Entry> &current)
        : newestLeft(qMax(0, newest))
    {
        for (const Entry &entry : current)
            sought.append(soughtFor(entry, true));
    }

    bool done() const { return newestLeft == 0 && sought.isEmpty(); }

    // One line, newer ones all read before it.
    void take(std::string_view line)
    {
        if (done() || line.find_first_not_of(" \t\r\n\v\f") == std::string_view::npos)
            return;
        if (newestLeft == 0 && !worthReading(line))
            return;
        Entry entry;
        if (!readLine(QByteArray::fromRawData(line.data(), int(line.size())), &entry))
            return;
        const QString machine = machineKey(entry);
        bool compared = false;
        for (int i = sought.size() - 1; i >= 0; --i) {
            const Sought &s = sought.at(i);
            if (s.quality != entry.renderQuality || s.machine != machine)
                continue;
            compared = true;
            if (!s.needsTime
                || (entry.totalTime > 0 && s.resolutionScale > 0.0 && entry.resolutionScale > 0.0
                    && qFuzzyCompare(s.resolutionScale, entry.resolutionScale)))
                sought.remove(i);
        }
        if (newestLeft > 0) {
            --newestLeft;
            sought.append(soughtFor(entry, false));
        } else if (!compared) {
            return;
        }
        newestFirst.append(entry);
    }

    QVector<Entry> entries() const
    {
        return QVector<Entry>(newestFirst.crbegin(), newestFirst.crend());
    }

private:
    bool worthReading(std::string_view line) const
    {
        if (line.find('\\') != std::string_view::npos)
            return true;
        for (const Sought &s : sought) {
            if (s.everyLine || holdsAll(line, s.needles))
                return true;
        }
        return false;
    }

    int newestLeft = 0;
    QVector<Sought> sought;
    QVector<Entry> newestFirst;
};

// Gives the reader the lines of text from before `end` back to `start`, newest first. The line
// that starts before start, or at it when the text is not the file's beginning, is left: it may
// be cut. Returns where the lines given begin.
int takeLines(const QByteArray &text, int end, bool fromFileStart, BackwardReader &reader)
{
    // The line feeds found forwards, which goes fastest, and the lines then given backwards.
    const char *data = text.constData();
    std::vector<int> lineFeeds;
    for (const char *p = data; p < data + end;) {
        const void *found = std::memchr(p, '\n', size_t(data + end - p));
        if (!found)
            break;
        lineFeeds.push_back(int(static_cast<const char *>(found) - data));
        p = static_cast<const char *>(found) + 1;
    }
    // The lines between the line feeds, newest first; the one before the first line feed
    // only where the text is the file's beginning.
    int lineEnd = end;
    for (auto it = lineFeeds.crbegin(); it != lineFeeds.crend() && !reader.done(); ++it) {
        reader.take(std::string_view(data + *it + 1, size_t(lineEnd - *it - 1)));
        lineEnd = *it;
    }
    if (!fromFileStart)
        return lineFeeds.empty() ? end : lineFeeds.front() + 1;
    reader.take(std::string_view(data, size_t(lineEnd)));
    return 0;
}

} // namespace

QVector<Entry> readComparable(const QByteArray &text, int newest, const QVector<Entry> &current)
{
    BackwardReader reader(newest, current);
    takeLines(text, text.size(), true, reader);
    return reader.entries();
}

bool loadComparable(const QString &path, int newest, const QVector<Entry> &current,
    QVector<Entry> *entries, QString *error, qint64 *bytesRead)
{
    if (!QDir::isAbsolutePath(path)) {
        *error = platform::noBaseFolder("XDG_DATA_HOME");
        return false;
    }
    // Each piece ends where the lines already given begin: the file only grows at its end, so
    // what was read stays where it was, and only the line cut at a piece's start is read again.
    BackwardReader reader(newest, current);
    qint64 fileEnd = -1;
    qint64 givenFrom = -1;
    qint64 from = 0;
    QByteArray text;
    text.reserve(int(laterReadBytes));
    for (qint64 reached = firstReadBytes;; reached += laterReadBytes) {
        qint64 size = 0;
        const qint64 reach = qMin(reached, readLimit);
        const qint64 bytes = fileEnd < 0 ? reach : reach - (fileEnd - givenFrom);
        if (!platform::readPieceLocked(path, givenFrom, bytes, &text, &from, &size, error))
            return false;
        if (fileEnd < 0) {
            fileEnd = size;
            givenFrom = size;
        } else if (size < fileEnd) {
            break; // made anew meanwhile: what was read stands
        }
        givenFrom = from + takeLines(text, text.size(), from == 0, reader);
        if (from == 0 || reach == readLimit || reader.done())
            break;
    }
    if (bytesRead)
        *bytesRead = fileEnd < 0 ? 0 : fileEnd - from;
    *entries = reader.entries();
    return true;
}

} // namespace runhistory
