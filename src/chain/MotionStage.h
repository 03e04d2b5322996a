#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

#include "chain/ParameterReader.h"
#include "chain/SwitchFade.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/motion/MotionShimmer.h"
#include "dsp/motion/MotionSweep.h"
#include "dsp/motion/VoiceDoubler.h"

// Motion: one of "Twin Voice", "Wild Motion", "Shimmer" and "Sweep", in line at the amount or,
// in bus-mix mode, fully wet and added beside the dry voice; then the Motion gain.
class MotionStage final
{
public:
    explicit MotionStage (const ParameterReader& params);

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // The effect's delay of the voice while Motion is on with "Twin Voice", "Wild Motion" or
    // "Shimmer", else 0. Any thread.
    int getLatencySamples() const noexcept { return latency.load (std::memory_order_relaxed); }
    // How long the output runs on past the delayed voice. Any thread.
    double getTailSeconds() const noexcept;

private:
    void processActive (juce::AudioBuffer<float>& buffer) noexcept;
    // One preset type's effect over the buffer at a mix.
    void runEffect (int type, juce::AudioBuffer<float>& buffer, float mix, float intensity) noexcept;
    void resetEffect (int type) noexcept;
    void setEffectMixAtOnce (int type, float mix) noexcept;
    static bool isDoubler (int type) noexcept { return type == 0 || type == 1; }
    static constexpr int shimmerType = 2;
    // The delay of the voice through the effect of this type.
    int delayOf (int type) const noexcept;
    // What the effect of this type needs from a reset before its output is the live voice.
    int warmUpOf (int type) const noexcept;
    // Stores the latency the settings ask for; returns the chosen effect's delay (on or off).
    int updateLatency() noexcept;

    const ParameterReader& params;
    VoiceDoubler twinVoice, wildMotion;
    MotionShimmer shimmer;
    MotionSweep sweep;
    juce::AudioBuffer<float> dryCopy, switchDry;
    // The bus-mix share of the effect and the Motion gain.
    GlidingValue busAmount, gain{1.0f};
    chain::SwitchFade fade;
    // A new preset type crossfades from the one left, after the new one's warm-up.
    chain::ChangeFade typeFade;
    juce::AudioBuffer<float> leavingScratch;
    // A change of bus mix glides the dry voice's share over 20 ms with the effect fully wet, from
    // the one mixing law to the other; the effect's own mix is set at once at either end.
    bool busMixHeard = false, busRunning = false, snapEffectMix = false;
    int busFadeLength = 882, busFadeLeft = 0;
    // The bus-mix dry voice, delayed as the effect's voice is; the one at the delay of a type
    // being left.
    chain::BlockDelay busDryDelay;
    juce::AudioBuffer<float> leavingDry;
    std::atomic<int> latency{0};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionStage)
};
