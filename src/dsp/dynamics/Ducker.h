#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/GlidingValue.h"

#include <atomic>

// Lowers a target buffer while a sidechain is loud, and publishes the block's deepest
// reduction for the interface.
class Ducker final
{
public:
    Ducker();

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    // Forgets the sidechain level and shows no ducking.
    void reset() noexcept;

    // Ducking amount in percent, 0 to 100; a change while ducking glides over 20 ms.
    void setAmount (float percent) noexcept;
    void resetLevel() noexcept;

    // A sidechain processor: ducks the context's block in place under the sidechain block, over
    // the samples both hold.
    void process (const juce::dsp::ProcessContextReplacing<float>& context,
                  const juce::dsp::AudioBlock<const float>& sidechain) noexcept;

    // The last block's smallest gain in dB, -24 to 0; safe to read from any thread.
    float getDuckingMeterDb() const noexcept { return duckingMeterDb.load (std::memory_order_relaxed); }
    float getAmount() const noexcept { return amount.getTarget(); }
    // No ducking now nor on the way: the target is left untouched.
    bool isIdle() const noexcept { return amount.getTarget() <= 0.0f && !amount.isGliding(); }

private:
    double sampleRate = 44100.0;
    GlidingValue amount;
    // The follower moves in dB, where its release sounds even at every level; the framework's
    // ballistics filter follows linear level and would change how the ducking lets go.
    float levelDb = -100.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    std::atomic<float> duckingMeterDb{0.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Ducker)
};
