#include <gtest/gtest.h>

#include <vector>

#include "ui/toolkit/TapTempo.h"

// Each row taps at the given clock times (ms) and expects the tempo after every tap (-1: none yet).
TEST (TapTempo, MeanOfTheLastFourIntervalsAndANewSeriesAfterAPause)
{
    const struct
    {
        const char* name;
        std::vector<double> times;
        std::vector<double> bpm;
    } rows[] = {
        {"steady 500 ms", {0, 500, 1000, 1500}, {-1, 120, 120, 120}},
        // The fifth tap still averages from the first; the sixth drops it: 4 intervals, not 5.
        {"last five only", {0, 1000, 1500, 2000, 2500, 3000}, {-1, 60, 80, 90, 96, 120}},
        {"pause over 2 s restarts", {0, 500, 2501, 3001}, {-1, 120, -1, 120}},
        {"exactly 2 s continues", {0, 2000}, {-1, 30}},
        {"fast taps are not clamped here", {0, 100, 200}, {-1, 600, 600}},
    };
    for (const auto& row : rows)
    {
        size_t next = 0;
        TapTempo tempo ([&] { return row.times[next]; });
        for (; next < row.times.size(); ++next)
            EXPECT_DOUBLE_EQ (tempo.tap(), row.bpm[next]) << row.name << ", tap " << next + 1;
    }
}
