// The figures of the benchmark, and what their measurements share. Each of them checks that the
// work it timed was really done, and raises if it was not.
#pragma once

#include <string_view>
#include <vector>

#include "platform/runtime/Types.h"

namespace Bench {

/// The median round trip of an echo from another process, over that of a bare socket's echo.
/// It forks, so it must come before anything else makes this process's event loop.
double socketRatio();
/// The CPU time for each of 16 switches that are brought up together, over that for one alone.
double scaleRatio();
/// The duration of a switchover on the real clock, over its duration on the virtual one.
double switchoverRatio();
/// Simulated seconds for each real second, with one switch in steady service.
double timeCompression();

void require(bool holds, std::string_view claim);

Seconds wallTime();
/// Of this process, in the kernel and outside it.
Seconds cpuTime();

double median(std::vector<double> samples);

/// Tells on standard error what a figure is made of.
void explain(std::string_view text);

}  // namespace Bench
