#include "chain/ControlStage.h"

#include "chain/BlockTools.h"
#include "chain/ModuleCall.h"
#include "dsp/blocks/VectorMath.h"

ControlStage::ControlStage (const ParameterReader& p) : params (p) {}

void ControlStage::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    const double rate = processSpec.sampleRate;
    const int maxBlock = static_cast<int> (processSpec.maximumBlockSize);

    // The dynamics run on the signal oversampled twice.
    const juce::dsp::ProcessSpec oversampled{2.0 * rate, 2 * processSpec.maximumBlockSize, 2};
    gate.prepare (oversampled);
    compressor.prepare (oversampled);
    leavingCompressor.prepare (oversampled);
    curveFadeLength = juce::jmax (1, static_cast<int> (std::lround (0.02 * oversampled.sampleRate)));
    curveFadeLeft = 0;
    compressorRan = false;
    deEsser.prepare (oversampled);
    denoiser.prepare (rate, maxBlock);
    oversampler.prepare (maxBlock);
    // What follows (the Pitcher's splice choices) turns the smallest difference into a different
    // voice, so the stream is not cut at the host's block ends.
    oversampler.setSnapInterval (32);

    denoiserActive.store (isDenoiserChosenAndRunning());
    denoiserLatency.store (denoiser.getLatencySamples());
    const int ownLatency = static_cast<int> (oversampler.getLatencyInSamples());
    bypassDelay.prepare (ownLatency, maxBlock);
    bypassDelay.setDelay (ownLatency);
    dryScratch.setSize (2, maxBlock, false, false, true);
    fade.prepare (rate);
    gain.prepare (rate);

    modeFade.prepare (rate, denoiser.getLatencySamples());
    modeDelay.prepare (denoiser.getLatencySamples(), maxBlock);
    modeDelay.setDelay (denoiser.getLatencySamples());
    delayedScratch.setSize (2, maxBlock, false, false, true);
    denoisedScratch.setSize (2, maxBlock, false, false, true);
    denoiserShare.assign (static_cast<size_t> (maxBlock), 0.0f);
}

void ControlStage::reset() noexcept
{
    oversampler.reset();
    gate.reset();
    denoiser.reset();
    compressor.reset();
    curveFadeLeft = 0;
    compressorRan = false;
    deEsser.reset();
    bypassDelay.reset();
    fade.restart();
    gain.reset();
    modeDelay.reset();
    modeFade.restart();
}

bool ControlStage::isDenoiserChosenAndRunning() const noexcept
{
    return params.get (ParamIndex::controlGateMode) > 0.5f && denoiser.isEnabled();
}

int ControlStage::getLatencySamples() const noexcept
{
    int latency = static_cast<int> (oversampler.getLatencyInSamples());
    if (denoiserActive.load (std::memory_order_relaxed))
        latency += denoiserLatency.load (std::memory_order_relaxed);
    return latency;
}

// Off and settled dry, on the gate (no noise reduction to delay the voice) and staying there: the
// block is only the voice through the bypass line. The settings the full block would pass on are
// passed on in the block that switches the stage on, before the switch resets the dynamics; none
// of them moves while nothing runs.
bool ControlStage::restWhileOff (juce::AudioBuffer<float>& buffer) noexcept
{
    if (!fade.isSettledDry() || !modeFade.isSettledFirst() || params.get (ParamIndex::controlActive) >= 0.5f
        || params.get (ParamIndex::controlGateMode) > 0.5f)
        return false;
    denoiserActive.store (false, std::memory_order_relaxed);
    bypassDelay.process (buffer, buffer);
    return true;
}

void ControlStage::process (juce::AudioBuffer<float>& buffer) noexcept
{
    rested = restAllowed && restWhileOff (buffer);
    if (rested)
        return;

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
    if (curve != compressor.getCurve() && compressorRan)
    {
        leavingCompressor = compressor;
        curveFadeLeft = curveFadeLength;
    }
    compressor.setCurve (curve);
    compressor.setMacro (macro);
    leavingCompressor.setMacro (macro);
    leavingCompressor.setColour (colour);
    compressor.setColour (colour);
    deEsser.setAmount (deEssAmount);
    deEsser.setFrequency (deEssHz);
    deEsser.setListen (listen);

    // The voice as the chosen mode delays it: by the noise reduction's delay on top while that
    // is chosen. A change of mode moves the voice by a crossfade rather than a jump.
    const int n = buffer.getNumSamples();
    if (modeFade.setTarget (neural))
    {
        modeDelay.reset();
        denoiser.reset();
    }
    const bool gateSettled = modeFade.isFirst();
    const bool modeSettled = gateSettled || modeFade.isSecond();
    // A change of mode that settles inside this block: the rest of the block runs as the mode
    // settled on runs, as it would from the next block on. Else the way left would run on to the
    // block's end and leave its state (the noise reduction's frames, the gate's follower)
    // wherever the block ended, to be heard at the next change.
    if (!modeSettled && modeFade.samplesToSettle() < n)
    {
        const int settleAt = modeFade.samplesToSettle();
        juce::AudioBuffer<float> head (buffer.getArrayOfWritePointers(), 2, 0, settleAt);
        juce::AudioBuffer<float> rest (buffer.getArrayOfWritePointers(), 2, settleAt, n - settleAt);
        process (head);
        process (rest);
        return;
    }
    auto delayed = chain::blockView (delayedScratch, n);
    if (!gateSettled)
    {
        modeDelay.process (buffer, delayed);
        if (!modeSettled)
            moveVoiceDelay (buffer, delayed);
    }
    const auto& voice = gateSettled ? buffer : delayed;

    const int warmUp =
        static_cast<int> (oversampler.getLatencyInSamples()) + (gateSettled ? 0 : denoiserLatency.load());
    if (fade.setTarget (on, warmUp))
    {
        oversampler.reset();
        gate.reset();
        denoiser.reset();
        compressor.reset();
        curveFadeLeft = 0;
        compressorRan = false;
        deEsser.reset();
        gain.reset();
    }

    // The voice as it leaves while Control is off: delayed by the stage's own latency too, kept
    // ready at every block so a switch can fade straight to it. Off, it is the block itself.
    if (fade.isDry())
    {
        bypassDelay.process (voice, buffer);
        return;
    }
    // On and settled, nobody hears it this block: the line is only fed.
    auto dry = chain::blockView (dryScratch, n);
    if (fade.isWet())
        bypassDelay.push (voice);
    else
        bypassDelay.process (voice, dry);

    const bool fading = !fade.isWet();
    if (modeSettled)
        processDynamics (buffer, neural, gainDb);
    else
        processDynamicsWhileSwitching (buffer, voice, gainDb);
    if (fading)
        fade.mix (buffer, dry);
}

void ControlStage::moveVoiceDelay (const juce::AudioBuffer<float>& voice, juce::AudioBuffer<float>& delayed) noexcept
{
    const int n = voice.getNumSamples();
    const auto* l = voice.getReadPointer (0);
    const auto* r = voice.getReadPointer (1);
    auto* dl = delayed.getWritePointer (0);
    auto* dr = delayed.getWritePointer (1);
    for (int i = 0; i < n; ++i)
    {
        float delayMix = 0.0f;
        modeFade.step (delayMix, denoiserShare[static_cast<size_t> (i)]);
        dl[i] = dsp::crossfadeExact (l[i], dl[i], delayMix);
        dr[i] = dsp::crossfadeExact (r[i], dr[i], delayMix);
    }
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
    // The gate over a run, then the compressor over it, each pair with its level.
    constexpr int runLength = NoiseGate::maxRunLength;
    float levels[runLength], peaks[runLength];
    for (int start = 0; start < upSamples; start += runLength)
    {
        const int count = std::min (runLength, upSamples - start);
        if (neural)
        {
            for (int i = 0; i < count; ++i)
                peaks[i] = std::max (std::abs (left[start + i]), std::abs (right[start + i]));
            dsp::gainToDbRun (peaks, levels, count);
        }
        else
        {
            gate.processStereoRun (left + start, right + start, levels, count);
        }
        if (curveFadeLeft > 0)
            crossfadeCurves (left + start, right + start, levels, count);
        else
            compressor.processStereoRun (left + start, right + start, levels, count);
    }
    compressorRan = true;
    deEsser.process (juce::dsp::ProcessContextReplacing<float> (up));
    oversampler.processSamplesDown (block);

    chain::applyGainDb (gain, buffer, gainDb);
}

void ControlStage::crossfadeCurves (float* left, float* right, const float* levels, int count) noexcept
{
    float oldLeft[NoiseGate::maxRunLength], oldRight[NoiseGate::maxRunLength];
    std::copy (left, left + count, oldLeft);
    std::copy (right, right + count, oldRight);
    leavingCompressor.processStereoRun (oldLeft, oldRight, levels, count);
    compressor.processStereoRun (left, right, levels, count);
    for (int i = 0; i < count; ++i)
    {
        if (curveFadeLeft > 0)
            --curveFadeLeft;
        const float g = dsp::raisedCosineShare (curveFadeLength - curveFadeLeft, curveFadeLength);
        left[i] = dsp::crossfadeExact (oldLeft[i], left[i], g);
        right[i] = dsp::crossfadeExact (oldRight[i], right[i], g);
    }
}

void ControlStage::processDynamicsWhileSwitching (juce::AudioBuffer<float>& buffer,
                                                  const juce::AudioBuffer<float>& voice, float gainDb) noexcept
{
    // The noise reduction hears the voice as it came in; its output and the gate's voice are at
    // the same delay, so they mix in step. The gate runs on the mix, its effect faded by the
    // gate's share.
    const int n = buffer.getNumSamples();
    auto denoised = chain::blockView (denoisedScratch, n);
    for (int ch = 0; ch < 2; ++ch)
        denoised.copyFrom (ch, 0, buffer, ch, 0, n);
    denoiser.process (denoised);

    const float* share = denoiserShare.data();
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto* v = voice.getReadPointer (ch);
        const auto* d = denoised.getReadPointer (ch);
        auto* y = buffer.getWritePointer (ch);
        for (int i = 0; i < n; ++i)
            y[i] = dsp::crossfadeExact (v[i], d[i], share[i]);
    }

    juce::dsp::AudioBlock<float> block (buffer.getArrayOfWritePointers(), 2, 0, static_cast<size_t> (n));
    auto up = oversampler.processSamplesUp (block);
    auto* left = up.getChannelPointer (0);
    auto* right = up.getChannelPointer (1);
    const auto upSamples = up.getNumSamples();
    for (size_t i = 0; i < upSamples; ++i)
    {
        float gatedLeft = left[i], gatedRight = right[i];
        gate.processStereoSample (gatedLeft, gatedRight, peakLevels);
        const float gateShare = 1.0f - share[i / 2];
        left[i] = dsp::crossfadeExact (left[i], gatedLeft, gateShare);
        right[i] = dsp::crossfadeExact (right[i], gatedRight, gateShare);
        compressor.processStereoSample (left[i], right[i], peakLevels);
    }
    // The curve left is not followed through a change of mode.
    curveFadeLeft = 0;
    compressorRan = true;
    deEsser.process (juce::dsp::ProcessContextReplacing<float> (up));
    oversampler.processSamplesDown (block);

    chain::applyGainDb (gain, buffer, gainDb);
}
