#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/FilterRun.h"
#include "dsp/blocks/GlidingValue.h"

#include <array>
#include <limits>

// Air+: the voice's top octave, high-passed, squeezed by a hard compressor and added
// back on top of the untouched dry signal.
class AirExciter final
{
public:
    AirExciter();

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // Percent 0..100 becomes an added-band amount of 0..2; a change glides over 20 ms, also one
    // rising from 0.
    void setAmount (float percent) noexcept;
    // Loads the vintage or modern voicing; rebuilds only when the choice changes. While the band
    // is heard, the two voicings' bands are crossfaded over 10 ms.
    void setVintage (bool on) noexcept;

    // First two channels in place; does nothing at all while the amount is 0.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    float getAmount() const noexcept { return amount.getTarget(); }

private:
    // One voicing's added band: its high-pass and its compressor, with their state. Plain values
    // only, so a copy for a crossfade costs nothing on the audio thread.
    struct Band
    {
        ::dsp::BiquadCoefficients coefficients;
        std::array<::dsp::BiquadRun, 2> filterStates;
        // The compressor follows dB, not linear level as the framework's ballistics filter does,
        // so its release stays even in dB.
        float envelopeDb = -100.0f;
        float gainReductionDb = 0.0f;
        // The band's gain for the last gain in dB it was worked out for.
        float lastBandDb = std::numeric_limits<float>::quiet_NaN();
        float lastBandGain = 1.0f;
        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;
        float thresholdDb = -35.0f;
        float slope = 1.0f - 1.0f / 8.0f;
        float makeupDb = 10.0f;

        void resetState() noexcept;
        // The high band of a run of samples (right may be nullptr) and the band's gain at each.
        void run (const float* left, const float* right, int count, float* highLeft, float* highRight,
                  float* gains) noexcept;
    };

    static constexpr int runLength = 64;

    // The current voicing's filter and compressor settings into a band; its state is kept.
    void load (Band& target) noexcept;
    bool isIdle() const noexcept { return amount.getTarget() <= 0.0f && !amount.isGliding(); }

    double sampleRate = 44100.0;
    GlidingValue amount;
    bool vintage = false;
    // Worked out in place, so loading a voicing never allocates.
    juce::dsp::IIR::Coefficients<float> filterCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Band band;
    // The voicing being left during a crossfade, and how far the fade has come.
    Band fadingBand;
    int fadeLength = 480;
    int fadePosition = 0;
    bool fading = false;
    // A block has been processed since the last reset, so the band may be heard.
    bool ran = false;
    // The last block rested at amount 0 (false until a block has come since the last reset).
    bool restedLastBlock = false;
    // Woken from rest on a sounding voice, the band first runs unheard this long: its high-pass
    // and followers start from what they held, and their first samples would be heard as a tick.
    int warmUpLength = 240;
    int warmUpLeft = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AirExciter)
};
