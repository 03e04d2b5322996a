#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

#include "chain/ParameterReader.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/dynamics/OutputLimiter.h"

// Start of the chain: bad samples out, the standalone application's two input channels split
// into the voice and the instrument, then the input gain and the input meter.
class InputStage final
{
public:
    // Routing, read once per block: 0 channel 1, 1 channel 2, 2 both averaged, 3 none.
    InputStage (const ParameterReader& params, const std::atomic<int>& inputSource,
                const std::atomic<int>& instrumentSource);

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // routeInputs: the standalone application; a plug-in takes the host's stereo as it comes
    // and leaves the instrument signal unfilled.
    void process (juce::AudioBuffer<float>& buffer, bool routeInputs) noexcept;

    // The instrument as routed at the start of this block, in the first samples of a buffer of
    // the prepared size.
    juce::AudioBuffer<float>& getInstrumentSignal() noexcept { return instrument; }

    // Holds one channel to what the chain can take: NaN and infinities become silence, and a
    // sample beyond +-maxInput is held at it. Returns the peak magnitude after.
    static float holdToRange (float* data, int numSamples) noexcept;
    // +24 dBFS: far above any voice, and low enough that what a reverb or delay makes of one such
    // sample has fallen below -60 dBFS within the tail the host is told.
    static constexpr float maxInput = 16.0f;

    // Peak of the last block after the input gain, in dBFS; -100 dB is silence.
    float getLevelDb() const noexcept { return peakToMeterDb (peakLevel.load (std::memory_order_relaxed)); }

private:
    const ParameterReader& params;
    const std::atomic<int>& inputSource;
    const std::atomic<int>& instrumentSource;
    juce::AudioBuffer<float> instrument;
    GlidingValue gain{1.0f};
    // The last block's peak, linear: the meter takes its logarithm when it reads it.
    std::atomic<float> peakLevel{0.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InputStage)
};
