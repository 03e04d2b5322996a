#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <limits>

#include "chain/SwitchFade.h"
#include "chain/TailGate.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/filters/BusCutFilter.h"
#include "dsp/dynamics/Ducker.h"
#include "dsp/dynamics/OutputLimiter.h"

// One effect send of the voice: the send is fed (or silenced, so the effect's tail rings out),
// metered, run through the effect, cut, ducked under the voice, metered again and added back
// at the amount. The effect runs at every block until its tail has died away in silence; while it
// rests the bus adds nothing.
class SendBus final
{
public:
    struct Settings
    {
        bool on;
        // Cut knobs 0..1, as the bus cut filter takes them.
        float lowCut, highCut;
        // Percent.
        float ducking, amount;
    };

    SendBus() = default;

    // effectMemorySeconds: the longest the effect holds a sound, after which a silent bus rests.
    void prepare (const juce::dsp::ProcessSpec& processSpec, double effectMemorySeconds);
    void reset();

    template <typename Effect>
    void process (juce::AudioBuffer<float>& voice, Effect& effect, const Settings& settings) noexcept
    {
        rested = restAllowed && restWhileOff (settings);
        if (rested)
        {
            effect.skipSilence (voice.getNumSamples());
            return;
        }
        auto send = feed (voice, settings.on);
        tailGate.process (send, effect, fedSilence);
        mixBack (voice, send, settings);
    }

    // Peak of the last block's send before the effect and after effect, cuts and ducking, in
    // dBFS (-100 dB is silence); the smallest ducking gain of the last block, 0 to -24 dB.
    float getInputLevelDb() const noexcept { return peakToMeterDb (inputPeak.load (std::memory_order_relaxed)); }
    float getOutputLevelDb() const noexcept { return peakToMeterDb (outputPeak.load (std::memory_order_relaxed)); }
    float getDuckingDb() const noexcept { return ducker.getDuckingMeterDb(); }

    // Whether a block that is off and at rest may skip to what such a block leaves behind (on by
    // default); off, every block takes the full path, to compare the two.
    void setRestAllowed (bool allowed) noexcept { restAllowed = allowed; }
    // The last block took the resting path.
    bool restedLastBlock() const noexcept { return rested; }

private:
    bool restWhileOff (const Settings& settings) noexcept;
    void setCutKnobs (const Settings& settings) noexcept;
    juce::AudioBuffer<float> feed (const juce::AudioBuffer<float>& voice, bool on) noexcept;
    void mixBack (juce::AudioBuffer<float>& voice, juce::AudioBuffer<float>& send, const Settings& settings) noexcept;

    juce::AudioBuffer<float> sendBuffer;
    chain::SwitchFade feedFade;
    // The last block's send was fed silence.
    bool fedSilence = false;
    bool restAllowed = true;
    bool rested = false;
    chain::TailGate tailGate;
    BusCutFilter cut;
    bool cutIsEmpty = true;
    float lowCutKnob = std::numeric_limits<float>::quiet_NaN();
    float highCutKnob = std::numeric_limits<float>::quiet_NaN();
    Ducker ducker;
    // The return's share, gliding to a new amount.
    GlidingValue amount;
    // The last block's peaks, linear: the meters take their logarithms when they read them.
    std::atomic<float> inputPeak{0.0f};
    std::atomic<float> outputPeak{0.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SendBus)
};
