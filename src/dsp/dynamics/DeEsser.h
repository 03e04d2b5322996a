#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/FilterRun.h"

// Watches a band around an adjustable frequency on the mono mix and cuts that band with a peak
// filter when it rises above a threshold set by the amount. The cut follows its target sample by
// sample with a fixed time constant and the filter is redrawn on a fixed grid of samples, so the
// result does not depend on how the stream is cut into blocks. Listen mode outputs only the
// watched band; switching it crossfades over 10 ms.
class DeEsser final
{
public:
    // Time constant of the cut: 30 % of the way to the target per 512 samples at 48 kHz.
    static constexpr double cutTimeConstantSeconds = 512.0 / 48000.0 / 0.35667494393873238; // -ln 0.7
    // Release of the band's peak follower; the attack is instant.
    static constexpr double detectorReleaseSeconds = 0.01;
    // The cut filter is redrawn every this many seconds of signal.
    static constexpr double cutUpdateSeconds = 0.0005;

    DeEsser();

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;
    // Channels 0 and 1 are processed in place, further ones pass unchanged.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // 0..100 (clamped): the threshold runs from -12 to -30 dB and the largest cut from 0 to 14 dB.
    void setAmount (float value) noexcept;
    // Centre of the watched band, 2000..12000 Hz (clamped); filters are rebuilt only on change.
    void setFrequency (float hz) noexcept;
    // The first choice after prepare or reset is taken at once; later ones crossfade.
    void setListen (bool on) noexcept;

    float getFrequency() const noexcept { return frequency; }
    float getReductionDb() const noexcept { return reductionDb; }

private:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;

    void updateDetectorFilter() noexcept;
    void updateListenFilters() noexcept;
    void updateCutFilter (float reduction) noexcept;
    float filterFrequency() const noexcept;
    void detect (juce::dsp::AudioBlock<float>& block, int start, int length) noexcept;
    void detectAndCut (juce::dsp::AudioBlock<float>& block, int start, int length) noexcept;
    // Detection and cut over samples from .. to, redrawing the cut on its grid.
    void processCut (juce::dsp::AudioBlock<float>& block, int from, int to) noexcept;
    void processListenFade (juce::dsp::AudioBlock<float>& block) noexcept;
    // Counts samples run while listening or fading; snaps the filters' state at each grid point.
    void countTowardsSnap (int numSamples) noexcept;
    // Channels 0 and 1 (those present) through their sections, samples start .. start + length.
    static void filterChannels (juce::dsp::AudioBlock<float>& block, const Coefficients& coefficients,
                                ::dsp::BiquadRun (&states)[2], int start, int length) noexcept;

    double sampleRate = 44100.0;
    float amount = 50.0f;
    float frequency = 5200.0f;
    bool listen = false;
    // Both channels share one coefficient set per kind, rewritten in place so a redraw never
    // allocates; each channel keeps its own state.
    Coefficients detectorCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Coefficients cutCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Coefficients listenCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    ::dsp::BiquadRun detectorState;
    ::dsp::BiquadRun cutStates[2];
    ::dsp::BiquadRun listenStates[2];
    float reductionDb = 0.0f;
    float targetDb = 0.0f;
    float envelope = 0.0f;
    float cutCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    int updateInterval = 1;
    int samplesToUpdate = 1;
    // While listening the filters' small state is snapped on a grid of the stream too, at the
    // same interval, rather than at the host's block ends.
    int samplesToSnap = 1;
    // The listen crossfade: 0 is the cut voice, listenFadeLength the watched band alone.
    int listenFadeLength = 1;
    int listenPosition = 0;
    bool ran = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeEsser)
};
