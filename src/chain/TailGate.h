#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "dsp/blocks/PeakLevels.h"

namespace chain
{
// Lets an effect that runs at every block (so its tail outlives its switch) rest while there is
// nothing to hear: its input exactly silent and its output below -120 dB for longer than it can
// hold a sound. Its tail is then cleared and the block skipped, giving exact silence, until the
// first block with a sample that is not zero.
//
// The effect is told how far time moved while it rested (skipSilence), so one whose sound
// depends on where its clocks stand (a swept delay, a running write position) picks up exactly
// where processing silence would have left it: the only difference from never resting is the
// tail below -120 dB that was cleared. An effect straight from its reset is already at rest.
class TailGate final
{
public:
    // memorySamples: the longest the effect can hold a sound before it shows at its output.
    // startsAtRest: whether the effect, just reset, may skip silence at once; an effect whose
    // timing is not fully told by skipSilence must run from its first block instead.
    void prepare (int memorySamples, bool startsAtRest = true) noexcept
    {
        memory = juce::jmax (1, memorySamples);
        freshIsAtRest = startsAtRest;
        reset();
    }

    // Call together with the effect's own reset.
    void reset() noexcept
    {
        quietSamples = 0;
        resting = freshIsAtRest;
    }

    // Runs the effect over the block unless it may rest. Effect: process (buffer),
    // clearTail() and skipSilence (numSamples). knownSilent: the caller has just filled the
    // block with zeros, so it need not be looked at.
    template <typename Effect>
    void process (juce::AudioBuffer<float>& block, Effect& effect, bool knownSilent = false) noexcept
    {
        process (
            block, [&effect] (juce::AudioBuffer<float>& b) { effect.process (b); }, [&effect] { effect.clearTail(); },
            [&effect] (int numSamples) { effect.skipSilence (numSamples); }, knownSilent);
    }

    // The same with the effect's processing, clearing and skipping given apart.
    template <typename Process, typename ClearTail, typename SkipSilence>
    void process (juce::AudioBuffer<float>& block, Process&& processBlock, ClearTail&& clearTail,
                  SkipSilence&& skipSilence, bool knownSilent = false) noexcept
    {
        const bool silentInput = knownSilent || isSilent (block, 0.0f);
        if (!silentInput)
            resting = false;
        if (resting)
        {
            // The block is exactly silent already: it is the output.
            skipSilence (block.getNumSamples());
            return;
        }

        processBlock (block);

        quietSamples = silentInput && isSilent (block, threshold) ? quietSamples + block.getNumSamples() : 0;
        if (quietSamples > memory)
        {
            clearTail();
            block.clear();
            resting = true;
        }
    }

    bool isResting() const noexcept { return resting; }

private:
    static bool isSilent (const juce::AudioBuffer<float>& block, float limit) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
            if (!(dsp::peakMagnitude (block.getReadPointer (ch), block.getNumSamples()) <= limit))
                return false;
        return true;
    }

    // -120 dB.
    static constexpr float threshold = 1.0e-6f;
    int memory = 1;
    int quietSamples = 0;
    bool freshIsAtRest = true;
    bool resting = true;
};
} // namespace chain
