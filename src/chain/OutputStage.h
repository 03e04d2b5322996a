#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

#include "chain/ParameterReader.h"
#include "chain/SwitchFade.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/dynamics/OutputLimiter.h"

class SoundboardEngine;

// End of the chain: output gain and voice mute (voice and instrument together), then the pads,
// which neither scales nor silences, then the limiter and the output meter. The mute fades the
// voice out and in like any other switch.
class OutputStage final
{
public:
    OutputStage (const ParameterReader& params, SoundboardEngine& soundboard);

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset();
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // Peak of the last block's output in dBFS; -100 dB is silence.
    float getLevelDb() const noexcept { return peakToMeterDb (peakLevel.load (std::memory_order_relaxed)); }

private:
    const ParameterReader& params;
    SoundboardEngine& soundboard;
    OutputLimiter limiter;
    GlidingValue gain{1.0f};
    chain::SwitchFade muteFade;
    juce::AudioBuffer<float> dryScratch;
    // The last block's peak, linear: the meter takes its logarithm when it reads it.
    std::atomic<float> peakLevel{0.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (OutputStage)
};
