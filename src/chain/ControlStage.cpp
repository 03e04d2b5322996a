#include "chain/ControlStage.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"

ControlStage::ControlStage (const ParameterReader& p)
    : params (p), oversampler (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false)
{
}

void ControlStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    const double rate = processSpec.sampleRate;
    const int maxBlock = static_cast<int> (processSpec.maximumBlockSize);

    // The dynamics run on the signal oversampled twice.
    const juce::dsp::ProcessSpec oversampled{2.0 * rate, 2 * processSpec.maximumBlockSize, 2};
    gate.prepare (oversampled);
    compressor.prepare (oversampled);
    deEsser.prepare (oversampled);
    denoiser.prepare (rate, maxBlock);
    oversampler.initProcessing (static_cast<size_t> (maxBlock));

    denoiserActive.store (isDenoiserChosenAndRunning());
    bypassDelay.prepare (static_cast<int> (oversampler.getLatencyInSamples()) + NeuralDenoiser::latencySamples, maxBlock);
    dryScratch.setSize (2, maxBlock, false, false, true);
    fade.prepare (rate);
}

void ControlStage::reset() noexcept
{
    oversampler.reset();
    gate.reset();
    denoiser.reset();
    compressor.reset();
    deEsser.reset();
    bypassDelay.reset();
    fade.restart();
}

bool ControlStage::isDenoiserChosenAndRunning() const noexcept
{
    return params.get (ParamIndex::controlGateMode) > 0.5f && denoiser.isEnabled();
}

int ControlStage::getLatencySamples() const noexcept
{
    int latency = static_cast<int> (oversampler.getLatencyInSamples());
    if (denoiserActive.load (std::memory_order_relaxed))
        latency += NeuralDenoiser::latencySamples;
    return latency;
}

void ControlStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const bool neural = params.get (ParamIndex::controlGateMode) > 0.5f;
    const float gateAmount = params.get (ParamIndex::controlGateAmount);
    const int curve = dsp::choiceIndex (params.get (ParamIndex::controlCompressorCurve), 7);
    const float macro = params.get (ParamIndex::controlCompressorMacro);
    const float colour = params.get (ParamIndex::controlColorAmount);
    const float deEssAmount = params.get (ParamIndex::controlDeesserAmount);
    const float deEssHz = params.get (ParamIndex::controlDeesserFreq);
    const bool listen = params.get (ParamIndex::controlDeesserListen) > 0.5f;
    const bool on = params.get (ParamIndex::controlActive) >= 0.5f;
    const float gainDb = params.get (ParamIndex::controlGainDb);

    denoiserActive.store (neural && denoiser.isEnabled(), std::memory_order_relaxed);

    gate.setAmount (gateAmount);
    denoiser.setAmount (gateAmount);
    compressor.setCurve (curve);
    compressor.setMacro (macro);
    compressor.setColour (colour);
    deEsser.setAmount (deEssAmount);
    deEsser.setFrequency (deEssHz);
    deEsser.setListen (listen);

    // The voice as it leaves while Control is off: delayed by the stage's latency, kept ready at
    // every block so a switch can fade straight to it.
    const int n = buffer.getNumSamples();
    const int latency = getLatencySamples();
    auto dry = chain::blockView (dryScratch, n);
    bypassDelay.setDelay (latency);
    bypassDelay.process (buffer, dry);

    if (fade.setTarget (on, latency))
    {
        oversampler.reset();
        gate.reset();
        denoiser.reset();
        compressor.reset();
        deEsser.reset();
    }
    if (fade.isDry())
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, dry, ch, 0, n);
        return;
    }

    const bool fading = !fade.isWet();
    processDynamics (buffer, neural, gainDb);
    if (fading)
        fade.mix (buffer, dry);
}

void ControlStage::processDynamics (juce::AudioBuffer<float>& buffer, bool neural, float gainDb) noexcept
{
    // Noise reduction runs at the device rate, before oversampling, in place of the gate.
    if (neural)
        denoiser.process (buffer);

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, 0,
                                        static_cast<size_t> (buffer.getNumSamples()));
    auto up = oversampler.processSamplesUp (block);
    auto* left = up.getChannelPointer (0);
    auto* right = up.getChannelPointer (1);
    const int upSamples = static_cast<int> (up.getNumSamples());
    // The gate sample by sample, then the compressor over the run, each pair with its level.
    constexpr int runLength = 64;
    float levels[runLength];
    for (int start = 0; start < upSamples; start += runLength)
    {
        const int count = std::min (runLength, upSamples - start);
        for (int i = start; i < start + count; ++i)
        {
            if (!neural)
                gate.processStereoSample (left[i], right[i], peakLevels);
            levels[i - start] = peakLevels (std::max (std::abs (left[i]), std::abs (right[i])));
        }
        compressor.processStereoRun (left + start, right + start, levels, count);
    }
    deEsser.process (juce::dsp::ProcessContextReplacing<float> (up));
    oversampler.processSamplesDown (block);

    chain::applyGainDb (buffer, gainDb);
}
