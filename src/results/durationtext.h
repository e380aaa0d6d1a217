#pragma once

#include <QString>

// A render time in milliseconds as the result record, the console report and the results window
// write it: rounded to the nearest second, halves upward; "mm:ss" under an hour and "hh:mm:ss"
// from an hour on, hours of the day (25 hours read 01:00:00). A render takes no time below zero,
// so such a time reads 00:00 rather than the last minutes of the day before.
QString durationText(int ms);
// Whole hours of the rounded time, 0 for a time below zero.
int durationHours(int ms);
