/*
 * Builds the log paths, judges measured memory figures against the minimums and words the results.
 * Each function works from its arguments and the constants alone, so callers measure first and
 * pass the figures in.
 */
#include "run/preflight.h"

#include <QStringList>

#include <sstream>

namespace preflight {

namespace {

QString withSeparator(const QString &path, QChar separator)
{
    QString converted = path;
    converted.replace(QLatin1Char('/'), separator);
    return converted;
}

} // namespace

QString logFolder(const QString &installPath, QChar separator)
{
    return withSeparator(installPath + QStringLiteral("/logs/Benchmark"), separator);
}

QString logBaseName(const QString &installPath, QChar separator)
{
    return withSeparator(installPath + QStringLiteral("/logs/Benchmark/Benchmark_"), separator);
}

float freeVideoMemory(int vramGB, float usedMB)
{
    // The factor is 1/1024: 8 GB with 4300 MB in use gives 8 - 4.19922 = 3.80078. More MB in use
    // than the card holds gives a negative figure, which counts as too low.
    return static_cast<float>(vramGB) - usedMB * 0.0009765625f;
}

bool videoMemoryTooLow(float freeGB)
{
    return freeGB != 0.0f && freeGB < minimumVideoMemoryGB;
}

std::string videoMemoryLogLine(int vramGB, float freeGB)
{
    std::ostringstream line;
    line << "total : " << vramGB << " Available : " << freeGB;
    return line.str();
}

MemoryLines splitMemoryReport(const QString &report)
{
    const QStringList lines = report.split(QLatin1Char('\n'));
    // value() gives an empty string past the end, and lines after the second are ignored.
    return { lines.value(0), lines.value(1) };
}

bool systemMemoryTooLow(const QString &availableGB)
{
    const double available = availableGB.toDouble(); // 0 when it is not a number
    return available != 0.0 && available < minimumSystemMemoryGB;
}

QString minimumText(double minimum)
{
    return QString::number(minimum, 'g', 6);
}

QString shortageMessage(const QString &before, double minimum, const QString &after)
{
    return before + minimumText(minimum) + after;
}

} // namespace preflight
