#pragma once

#include <QChar>
#include <QString>

#include <string>

// The rules of the checks made before a render: where the benchmark's log goes, and when free
// video memory or available system memory is too little.
namespace preflight {

constexpr float minimumVideoMemoryGB = 4.0f;
constexpr double minimumSystemMemoryGB = 8.0;

// The renderer's log folder and the log's base file name, with every "/" of installPath turned
// into separator (a backslash on the renderer's home system, the native one elsewhere).
QString logFolder(const QString &installPath, QChar separator);
QString logBaseName(const QString &installPath, QChar separator);

// Free video memory in GB: whole GB of the card less the MB in use, in single precision.
float freeVideoMemory(int vramGB, float usedMB);
// Free video memory of exactly 0 means nothing could be measured, and is let through.
bool videoMemoryTooLow(float freeGB);
// "total : 8 Available : 3.80078", the number as a standard stream writes it by default.
std::string videoMemoryLogLine(int vramGB, float freeGB);

// The memory report's two lines: total and available whole GB; a missing line is empty.
struct MemoryLines
{
    QString total;
    QString available;
};
MemoryLines splitMemoryReport(const QString &report);
// Available memory that is not a number reads as 0, which means unknown and is let through.
bool systemMemoryTooLow(const QString &availableGB);

// A minimum as it stands between the translated pieces of a message: "4", "8".
QString minimumText(double minimum);
// The pieces are translated one by one and the minimum stands between them, without a blank of
// its own.
QString shortageMessage(const QString &before, double minimum, const QString &after);

} // namespace preflight
