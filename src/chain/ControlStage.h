#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

#include "chain/AlignedSwitchFade.h"
#include "chain/ParameterReader.h"
#include "chain/SwitchFade.h"
#include "dsp/blocks/GlidingValue.h"
#include "dsp/blocks/HalfBandOversampler.h"
#include "dsp/dynamics/DeEsser.h"
#include "dsp/dynamics/NeuralDenoiser.h"
#include "dsp/dynamics/NoiseGate.h"
#include "dsp/dynamics/VocalCompressor.h"

// Control: neural noise reduction at the device rate, then gate (classic mode), compressor with
// colour and de-esser on the voice oversampled twice, then the Control gain.
class ControlStage final
{
public:
    explicit ControlStage (const ParameterReader& params);

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // The delay this stage adds, in whole samples: the oversampler's (its fraction dropped) and
    // the noise reduction's while it is chosen and can run. Any thread. While Control is off the
    // voice is delayed by the same amount, so switching it never moves the voice in time.
    int getLatencySamples() const noexcept;

    // Whether a block that is off, at rest and on the gate may only feed the bypass line (on by
    // default); off, every block takes the full path, to compare the two.
    void setRestAllowed (bool allowed) noexcept { restAllowed = allowed; }
    // The last block took the resting path.
    bool restedLastBlock() const noexcept { return rested; }

private:
    bool restWhileOff (juce::AudioBuffer<float>& buffer) noexcept;
    bool isDenoiserChosenAndRunning() const noexcept;
    void moveVoiceDelay (const juce::AudioBuffer<float>& voice, juce::AudioBuffer<float>& delayed) noexcept;
    void processDynamics (juce::AudioBuffer<float>& buffer, bool neural, float gainDb) noexcept;
    // The compressor over a run while a curve change fades, beside the copy with the curve left.
    void crossfadeCurves (float* left, float* right, const float* levels, int count) noexcept;
    void processDynamicsWhileSwitching (juce::AudioBuffer<float>& buffer, const juce::AudioBuffer<float>& voice,
                                        float gainDb) noexcept;

    const ParameterReader& params;
    // Twice oversampling of the dynamics.
    HalfBandOversampler oversampler;
    NoiseGate gate;
    NeuralDenoiser denoiser;
    VocalCompressor compressor;
    // A new curve is crossfaded over 20 ms from a copy of the compressor that keeps the curve left.
    VocalCompressor leavingCompressor;
    int curveFadeLength = 1, curveFadeLeft = 0;
    bool compressorRan = false;
    bool restAllowed = true;
    bool rested = false;
    // The gate hands the compressor its peak's level: an open gate leaves the peak as it was.
    dsp::PeakLevelMemo peakLevels;
    DeEsser deEsser;
    GlidingValue gain{1.0f};
    // Written by the audio thread (and in prepare), read by the host's latency report.
    std::atomic<bool> denoiserActive{false};
    // The noise reduction's delay at the prepared rate; set in prepare.
    std::atomic<int> denoiserLatency{0};
    chain::SwitchFade fade;
    chain::BlockDelay bypassDelay;
    juce::AudioBuffer<float> dryScratch;
    // Between the gate and the noise reduction: the voice moves to the noise reduction's delay
    // (or back) before the two are crossfaded, so they are mixed in step.
    chain::AlignedSwitchFade modeFade;
    chain::BlockDelay modeDelay;
    juce::AudioBuffer<float> delayedScratch;
    juce::AudioBuffer<float> denoisedScratch;
    // Per sample of the block, the noise reduction's share while the modes are crossfaded.
    std::vector<float> denoiserShare;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlStage)
};
