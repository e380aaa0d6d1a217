#pragma once

#include <QString>

// A render time in milliseconds as the results window shows it: rounded to the nearest second
// (halves up), "mm:ss" under an hour and "hh:mm:ss" from an hour on, hours of the day.
QString durationText(int ms);
// Whole hours of the rounded time.
int durationHours(int ms);
