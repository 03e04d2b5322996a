#pragma once

#include <juce_dsp/juce_dsp.h>

#include "chain/ParameterReader.h"
#include "dsp/instrument/InstrumentChain.h"

// The standalone application's instrument: preamp, category EQ and reverb, ducked under the
// voice and added to it.
class InstrumentStage final
{
public:
    explicit InstrumentStage (const ParameterReader& params);

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset();

    // buffer: the voice, which ducks the instrument and receives it. instrument: the routed
    // instrument, processed in place over the voice's length (it may be longer).
    void process (juce::AudioBuffer<float>& buffer, juce::AudioBuffer<float>& instrument) noexcept;

private:
    const ParameterReader& params;
    InstrumentChain instrumentChain;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentStage)
};
