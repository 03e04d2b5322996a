#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <vector>

// Tempo from taps: the mean interval over the last five taps (four intervals). A pause of more
// than two seconds starts a new series.
class TapTempo final
{
public:
    using Clock = std::function<double()>;

    // The clock gives milliseconds; by default the high-resolution counter.
    explicit TapTempo (Clock clock = {});

    // Records a tap and returns the tempo in BPM, or -1 while the series holds one tap only.
    double tap();

    static constexpr double resetAfterMs = 2000.0;
    static constexpr size_t maxTaps = 5;

private:
    Clock clock;
    std::vector<double> tapTimes;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TapTempo)
};
