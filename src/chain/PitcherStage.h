#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>

#include "chain/ParameterReader.h"
#include "chain/SwitchFade.h"
#include "dsp/pitch/PitchCorrector.h"

// Pitcher: corrects the voice to the key and scale while it is on.
class PitcherStage final
{
public:
    explicit PitcherStage (const ParameterReader& params);

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset();
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // The corrector's delay while the Pitcher is on (the same at every correction), 0 while off.
    // Any thread.
    int getLatencySamples() const noexcept;
    // The last grain the corrector lays down after the voice it holds, while the Pitcher is on.
    double getTailSeconds() const noexcept;

private:
    const ParameterReader& params;
    PitchCorrector pitcher;
    chain::SwitchFade fade;
    juce::AudioBuffer<float> dryScratch;
    // Set in prepare, read by the host's latency report from any thread.
    std::atomic<int> latency{0};
    std::atomic<bool> on{false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitcherStage)
};
