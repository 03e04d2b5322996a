#pragma once

#include <juce_dsp/juce_dsp.h>

#include "chain/ParameterReader.h"
#include "dsp/DeEsser.h"
#include "dsp/NeuralDenoiser.h"
#include "dsp/NoiseGate.h"
#include "dsp/VocalCompressor.h"

// Control: neural noise reduction at the device rate, then gate (classic mode), compressor with
// colour and de-esser on the voice oversampled twice, then the Control gain.
class ControlStage final
{
public:
    explicit ControlStage (const ParameterReader& params);

    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    // The delay this stage adds, in whole samples: the oversampler's (its fraction dropped) and
    // the noise reduction's while it is chosen and can run.
    int getLatencySamples() const noexcept;
    // True once after a block in which the noise reduction came into force or left it.
    bool takeLatencyChange() noexcept;

private:
    bool isDenoiserChosenAndRunning() const noexcept;

    const ParameterReader& params;
    // Twice oversampling of the dynamics; integer latency off.
    juce::dsp::Oversampling<float> oversampler;
    NoiseGate gate;
    NeuralDenoiser denoiser;
    VocalCompressor compressor;
    DeEsser deEsser;
    bool denoiserActive = false;
    bool latencyChanged = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ControlStage)
};
