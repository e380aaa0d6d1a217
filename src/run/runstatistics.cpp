/*
 * Sorts a set of figures to read off its median and extremes, then derives the relative deviation
 * where at least two values allow it.
 */
#include "run/runstatistics.h"

#include <algorithm>
#include <cmath>

namespace runstatistics {

Spread spreadOf(QVector<double> values)
{
    Spread spread;
    spread.count = values.size();
    if (values.isEmpty())
        return spread;
    // The parameter is a copy, so sorting leaves the caller's order alone.
    std::sort(values.begin(), values.end());
    const int middle = values.size() / 2;
    spread.median = values.size() % 2 == 1 ? values.at(middle)
                                           : (values.at(middle - 1) + values.at(middle)) / 2.0;
    spread.lowest = values.first();
    spread.highest = values.last();
    if (values.size() < 2)
        return spread;

    double sum = 0.0;
    for (const double value : values)
        sum += value;
    const double mean = sum / values.size();
    double squares = 0.0;
    for (const double value : values)
        squares += (value - mean) * (value - mean);
    // For 98, 100 and 102 the squares add up to 8; halved and rooted, that is 2.
    const double deviation = std::sqrt(squares / (values.size() - 1));
    if (mean != 0.0 && std::isfinite(deviation))
        spread.relativeDeviation = 100.0 * deviation / std::fabs(mean);
    return spread;
}

} // namespace runstatistics
