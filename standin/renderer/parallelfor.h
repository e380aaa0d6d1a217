#pragma once

#include <functional>

// Runs work(i) for every i in [0, count) on `threads` threads (at least one), handing out the
// indices in order as threads come free, and returns once all are done.
void parallelFor(int count, int threads, const std::function<void(int)> &work);

// Processors this process may run on.
int usableProcessors();
