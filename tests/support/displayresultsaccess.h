#pragma once

#include "results/displayresults.h"

// The tests' view of the results window's state, which the window keeps private.
struct DisplayResultsAccess
{
    static Ui::displayResults *ui(displayResults &window) { return window.ui; }
    static QString &env(displayResults &window) { return window.env; }
    // What the window was last filled with.
    static RunRecord shown(const displayResults &window) { return window.shown; }
};
