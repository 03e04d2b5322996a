/*
 * Turns a series of timestamped taps into a tempo by averaging the gaps across the kept taps,
 * reading time from a clock that can be supplied.
 */
#include "ui/toolkit/TapTempo.h"

TapTempo::TapTempo (Clock c) : clock (std::move (c))
{
    if (!clock)
        clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    tapTimes.reserve (maxTaps + 1);
}

double TapTempo::tap()
{
    const double now = clock();
    if (!tapTimes.empty() && now - tapTimes.back() > resetAfterMs)
        tapTimes.clear();

    tapTimes.push_back (now);
    if (tapTimes.size() > maxTaps)
        tapTimes.erase (tapTimes.begin());

    if (tapTimes.size() < 2)
        return -1.0;

    // Taps at 0, 500 and 1000 ms give 1000 / 2 = 500 ms per beat, so 120 BPM.
    const double meanInterval = (tapTimes.back() - tapTimes.front()) / (double)(tapTimes.size() - 1);
    return 60000.0 / meanInterval;
}
