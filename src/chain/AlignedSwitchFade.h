#pragma once

#include <juce_core/juce_core.h>

#include "dsp/blocks/DspUtils.h"

#include <cmath>

namespace chain
{
// Takes a stage between two ways of working where the second delays the voice by `extra`
// samples more than the first, without a gap, a jump or two voices out of step. Towards the
// second: it first warms up for `extra` samples (its delay line fills) while the first plays on,
// then the voice moves to the longer delay by a crossfade of the first way at both delays, and
// last the two ways are crossfaded with their voices aligned. Back in the reverse order. Each
// crossfade takes about 10 ms with raised-cosine gains that add up to one, as SwitchFade's do.
class AlignedSwitchFade final
{
public:
    // The first target after prepare or restart is taken at once: nothing has been heard yet.
    void prepare (double sampleRate, int extraDelay) noexcept
    {
        length = juce::jmax (1, static_cast<int> (std::lround (0.01 * sampleRate)));
        extra = juce::jmax (0, extraDelay);
        restart();
    }

    void restart() noexcept { fresh = true; }

    // Returns true when the second way starts from rest and should be cleared first.
    bool setTarget (bool second) noexcept
    {
        if (fresh)
        {
            fresh = false;
            target = second;
            position = second ? end() : 0;
            return second;
        }
        if (second == target)
            return false;
        target = second;
        return second && position == 0;
    }

    // Only the first way is heard at its own delay, and the second may rest.
    bool isFirst() const noexcept { return !target && position == 0; }
    // On the first way, with its first target taken: a block that keeps it there moves nothing in it.
    bool isSettledFirst() const noexcept { return !fresh && isFirst(); }
    // Only the second way is heard.
    bool isSecond() const noexcept { return target && position == end(); }
    // Steps until the fade stands settled on its target (isFirst or isSecond); 0 once it does.
    int samplesToSettle() const noexcept
    {
        if (target)
            return end() - position;
        return position == 0 ? 0 : juce::jmax (1, position - extra);
    }

    // One sample on. delayMix: how much of the voice comes at the longer delay (0..1); secondMix:
    // how much of the second way is heard (0..1), only ever above 0 while delayMix is 1.
    void step (float& delayMix, float& secondMix) noexcept
    {
        if (target)
        {
            if (position < end())
                ++position;
        }
        else if (position > 0)
        {
            // Back within the warm-up nothing of the second way is heard any more: at rest.
            if (--position <= extra)
                position = 0;
        }
        delayMix = gainAt (position - extra);
        secondMix = gainAt (position - extra - length);
    }

private:
    int end() const noexcept { return extra + 2 * length; }

    float gainAt (int p) const noexcept
    {
        return dsp::raisedCosineShare (juce::jlimit (0, length, p), length);
    }

    int length = 441;
    int extra = 0;
    int position = 0;
    bool target = false;
    bool fresh = true;
};
} // namespace chain
