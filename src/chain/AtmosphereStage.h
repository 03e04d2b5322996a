#pragma once

#include <juce_dsp/juce_dsp.h>

#include "chain/ParameterReader.h"
#include "chain/SendBus.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/space/ModulatedReverb.h"
#include "dsp/space/StereoDelay.h"

// Atmosphere: a reverb send, then a delay send fed with the voice plus the reverb return, then
// the Atmosphere gain. Both effects run at every block, so switching off lets their tails ring,
// and rest once the tails have died away in silence.
class AtmosphereStage final
{
public:
    explicit AtmosphereStage (const ParameterReader& params);

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset();
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // How long the output rings once the voice stops, from the current settings: the reverb and
    // then the delay it feeds, each while on at an amount above 0, until each has fallen fallDb.
    // Any thread.
    double getTailSeconds (double fallDb = 60.0) const noexcept;

    const SendBus& getReverbBus() const noexcept { return reverbBus; }
    const SendBus& getDelayBus() const noexcept { return delayBus; }

private:
    const ParameterReader& params;
    ModulatedReverb reverb;
    StereoDelay delay;
    SendBus reverbBus, delayBus;
    // The Atmosphere gain comes and goes with the module.
    chain::SwitchFade gainFade;
    GlidingValue gain{1.0f};
    juce::AudioBuffer<float> dryScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AtmosphereStage)
};
