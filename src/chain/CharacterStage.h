#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <limits>

#include "chain/ParameterReader.h"
#include "chain/SwitchFade.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/filters/AirExciter.h"
#include "dsp/filters/CharacterEqualizer.h"
#include "dsp/filters/LinearPhaseEqualizer.h"

// Character: cuts, bands and curve drive, Air+ and the Character gain. In Studio Mode the
// linear-phase version of the filters runs in place of the per-sample ones.
class CharacterStage final
{
public:
    // qualityMode: 1 is Studio Mode, read once per block.
    CharacterStage (const ParameterReader& params, const std::atomic<int>& qualityMode);

    // Message thread: also builds the linear-phase filter for the current settings.
    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;
    // An offline render (faster than real time) cannot wait for the rebuild timer: the filter
    // is brought up to date before the block instead.
    void process (juce::AudioBuffer<float>& buffer, bool nonRealtime = false) noexcept;

    // The delay this stage adds in Studio Mode, whether Character is on or off.
    int getLatencySamples() const noexcept;
    // Any thread: the linear-phase filter is rebuilt from the current settings on its timer.
    void requestStudioRebuild() noexcept { linearPhaseEq.requestRebuild(); }

private:
    void processFilters (juce::AudioBuffer<float>& buffer, bool studio, bool nonRealtime, float gainDb) noexcept;

    const ParameterReader& params;
    const std::atomic<int>& qualityMode;
    CharacterEqualizer characterEq;
    LinearPhaseEqualizer linearPhaseEq;
    AirExciter airExciter;
    GlidingValue gain{1.0f};

    // In Studio Mode the reported latency includes the linear-phase filter's delay; while
    // Character is off the voice is delayed by the same amount so the host's compensation holds.
    // The delay is fed at every Studio Mode block, so a switch can fade straight to it.
    chain::BlockDelay studioBypassDelay;
    bool studioBypassRan = false;
    bool linearPhaseRan = false;
    // The cut knobs as last read and their corners, worked out again only when a knob moves.
    float lowCutKnob = std::numeric_limits<float>::quiet_NaN(), lowCutHz = 0.0f;
    float highCutKnob = std::numeric_limits<float>::quiet_NaN(), highCutHz = 0.0f;
    chain::SwitchFade fade;
    // How long the filters run unheard when switched on from rest (outside Studio Mode).
    int settleSamples = 0;
    juce::AudioBuffer<float> dryScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CharacterStage)
};
