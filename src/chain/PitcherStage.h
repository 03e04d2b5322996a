#pragma once

#include <juce_dsp/juce_dsp.h>

#include "chain/ParameterReader.h"
#include "dsp/PitchCorrector.h"

// Pitcher: corrects the voice to the key and scale while it is on.
class PitcherStage final
{
public:
    explicit PitcherStage (const ParameterReader& params);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset();
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    const ParameterReader& params;
    PitchCorrector pitcher;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitcherStage)
};
