// Any bytes as the renderer's render report, read as gathering the results reads it, and the
// result record then built from what was read in each of its forms. Times and the frame rate
// must come out as numbers a result may show, and every record must read back as the JSON
// object it was written as.
#include "base/textcut.h"
#include "results/durationtext.h"
#include "run/resultrecord.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkRecord(const RunRecord &values, resultrecord::RecordForm form)
{
    const QByteArray text = resultrecord::recordText(resultrecord::buildRecord(values, form));
    require(text.endsWith("}\n"));
    QJsonParseError error;
    const QJsonDocument again = QJsonDocument::fromJson(text, &error);
    require(error.error == QJsonParseError::NoError && again.isObject());
    require(again.object().value(QLatin1String("averageFPS")).toDouble() == values.averageFPS);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > size_t(resultrecord::maxReportBytes))
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), int(size));
    const resultrecord::RenderReport report
        = resultrecord::parseReport(textcut::utf8UpToNul(bytes));
    require(std::isfinite(report.fps) && report.fps >= 0.0);
    require(report.picTime >= 0 && report.videoTime >= 0);
    if (!report.hasItems) {
        require(report.picTime == 0 && report.videoTime == 0);
        return 0;
    }

    RunRecord values;
    values.averageFPS = report.fps;
    values.cid = report.cid;
    values.picTime = report.picTime;
    values.videoTime = report.videoTime;
    values.totalTime = resultrecord::totalTime(report.picTime, report.videoTime);
    require(values.totalTime >= report.picTime && values.totalTime >= report.videoTime);
    values.cpuInfo = report.cid;
    values.gpuInfo.name = report.cid;
    values.gpuInfo.vram = report.picTime;
    values.renderQuality = resultrecord::renderQualityName(report.videoTime);

    static const QRegularExpression clock(QStringLiteral("^(\\d\\d:)?\\d\\d:\\d\\d$"));
    require(clock.match(durationText(values.totalTime)).hasMatch());

    checkRecord(values, resultrecord::RecordForm::Submission);
    checkRecord(values, resultrecord::RecordForm::HeadlessFile);
    checkRecord(values, resultrecord::RecordForm::HeadlessBare);
    const QByteArray console = resultrecord::consoleReport(values, report.cid, true);
    require(console.startsWith("Vexa Benchmark Test Results:\n"));
    return 0;
}
