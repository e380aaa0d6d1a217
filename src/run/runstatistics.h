#pragma once

#include <QVector>

// How far the figures of repeated renders lie apart.
namespace runstatistics {

struct Spread
{
    int count = 0;
    double median = 0.0; // of an even count, the mean of the two middle values
    double lowest = 0.0;
    double highest = 0.0;
    // The sample standard deviation over the mean, in percent; 0 for fewer than two values or a
    // mean of 0.
    double relativeDeviation = 0.0;
};

// All zero for no values.
Spread spreadOf(QVector<double> values);

// Above this spread of the frame rate, in percent, the renders disagree: the machine was not
// quiet enough, or there were too few of them, for one figure to stand for all.
constexpr double disagreementPercent = 3.0;

} // namespace runstatistics
