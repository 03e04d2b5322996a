#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace chain
{
// Lets an effect that runs at every block (so its tail outlives its switch) rest once there is
// nothing left to hear: its input exactly silent and its output below -120 dB for longer than it
// can hold a sound. It is then cleared and skipped, giving exact silence, until the first block
// with a sample that is not zero, which it processes from rest like a fresh effect.
class TailGate final
{
public:
    // memorySamples: the longest the effect can hold a sound before it shows at its output.
    void prepare (int memorySamples) noexcept
    {
        memory = juce::jmax (1, memorySamples);
        reset();
    }

    void reset() noexcept
    {
        quietSamples = 0;
        resting = false;
    }

    // Runs the effect over the block unless it may rest.
    template <typename Effect>
    void process (juce::AudioBuffer<float>& block, Effect& effect) noexcept
    {
        process (
            block, [&effect] (juce::AudioBuffer<float>& b) { effect.process (b); }, [&effect] { effect.reset(); });
    }

    // The same with the effect's processing and clearing given apart.
    template <typename Process, typename Reset>
    void process (juce::AudioBuffer<float>& block, Process&& processBlock, Reset&& resetEffect) noexcept
    {
        const bool silentInput = isSilent (block, 0.0f);
        if (!silentInput)
            resting = false;
        if (resting)
            return;

        processBlock (block);

        quietSamples = silentInput && isSilent (block, threshold) ? quietSamples + block.getNumSamples() : 0;
        if (quietSamples > memory)
        {
            resetEffect();
            block.clear();
            resting = true;
        }
    }

    bool isResting() const noexcept { return resting; }

private:
    static bool isSilent (const juce::AudioBuffer<float>& block, float limit) noexcept
    {
        for (int ch = 0; ch < 2; ++ch)
        {
            const auto range =
                juce::FloatVectorOperations::findMinAndMax (block.getReadPointer (ch), block.getNumSamples());
            if (range.getStart() < -limit || range.getEnd() > limit)
                return false;
        }
        return true;
    }

    // -120 dB.
    static constexpr float threshold = 1.0e-6f;
    int memory = 1;
    int quietSamples = 0;
    bool resting = false;
};
} // namespace chain
