#include "dsp/motion/VoiceDoubler.h"

#include <algorithm>
#include <cmath>

void VoiceDoubler::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    mix.prepare (sampleRate);
    for (auto& voice : voices)
        voice.prepare ({sampleRate, 1, 2});
    const int latency =
        voices[0].latencyNeededFor (std::pow (2.0f, widestDetuneCents / 1200.0f), voices[0].getGrainMs());
    for (auto& voice : voices)
        voice.setFixedLatency (latency);
    dryLine.setSize (2, latency + 1);
    workBuffer.setSize (2, maxChunk);
    sumBuffer.setSize (2, maxChunk);
    workBuffer.clear();
    sumBuffer.clear();
    reset();
}

void VoiceDoubler::reset() noexcept
{
    // Each copy starts from unison and glides to its detune, as after prepare: a shifter's reset
    // keeps the pitch it last ran at, which for the wobble is wherever the host's block ended.
    for (auto& voice : voices)
    {
        voice.setRatio (1.0f);
        voice.reset();
    }
    samplesDone = 0;
    dryLine.clear();
    dryPosition = 0;
    mix.reset();
}

void VoiceDoubler::configureTwinVoice() noexcept
{
    voiceCount = 2;
    baseDetuneCents = {7.0f, -7.0f, 0.0f};
    lfoEnabled = false;
    updateDetunes();
}

void VoiceDoubler::configureWildMotion() noexcept
{
    voiceCount = 3;
    baseDetuneCents = {15.0f, -15.0f, 0.0f};
    lfoEnabled = true;
    updateDetunes();
}

void VoiceDoubler::setIntensity (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    intensityScale = std::clamp (percent, 0.0f, 100.0f) / 50.0f;
    updateDetunes();
}

void VoiceDoubler::setMix (float percent) noexcept
{
    if (std::isnan (percent))
        return;
    mix.setTarget (std::clamp (percent, 0.0f, 100.0f) / 100.0f);
}

void VoiceDoubler::updateDetunes() noexcept
{
    for (size_t i = 0; i < detuneCents.size(); ++i)
        detuneCents[i] = intensityScale * baseDetuneCents[i];
    lfoDepthCents = 8.0f * intensityScale;
}

void VoiceDoubler::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    if (context.isBypassed || block.getNumChannels() < 1 || workBuffer.getNumSamples() < maxChunk)
        return;

    // Running dry counts: a later mix glides in rather than jumping. The copies run at every
    // mix, so the voice keeps its delay and a rising mix finds them ready.
    mix.markRunning();

    const int numSamples = (int)block.getNumSamples();
    for (int start = 0; start < numSamples; start += maxChunk)
        processChunk (block, start, std::min (maxChunk, numSamples - start));
}

void VoiceDoubler::processChunk (const juce::dsp::AudioBlock<float>& block, int start, int numSamples) noexcept
{
    const int numChannels = std::min ((int)block.getNumChannels(), 2);

    for (int ch = 0; ch < numChannels; ++ch)
        sumBuffer.clear (ch, 0, numSamples);

    // A view of the first numSamples of the work buffer over the buffer's channels, so a mono
    // block is shifted as mono. It points at existing storage and allocates nothing.
    juce::AudioBuffer<float> work (workBuffer.getArrayOfWritePointers(), numChannels, numSamples);

    for (int i = 0; i < voiceCount; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            work.copyFrom (ch, 0, block.getChannelPointer ((size_t)ch) + start, numSamples);

        auto& voice = voices[static_cast<size_t> (i)];
        voice.setMixFraction (1.0f); // fully shifted: the dry voice is mixed in here, not in the shifter
        const float detune = detuneCents[static_cast<size_t> (i)];
        // Without the wobble the pitch is steady (the shifter ignores a target it already has).
        for (int from = 0; from < numSamples;)
        {
            const int64_t at = samplesDone + from;
            const int length = lfoEnabled ? std::min (numSamples - from, lfoStep - static_cast<int> (at % lfoStep))
                                          : numSamples - from;
            voice.setSemitones ((wobbleCentsAt (at - at % lfoStep) + detune) / 100.0f);
            juce::dsp::AudioBlock<float> piece (work.getArrayOfWritePointers(), (size_t)numChannels, (size_t)from,
                                                (size_t)length);
            voice.process (juce::dsp::ProcessContextReplacing<float> (piece));
            from += length;
        }

        for (int ch = 0; ch < numChannels; ++ch)
            sumBuffer.addFrom (ch, 0, work, ch, 0, numSamples);
    }
    samplesDone += numSamples;

    const float perVoice = 1.0f / static_cast<float> (voiceCount);
    const int lineLength = dryLine.getNumSamples();
    const int latency = lineLength - 1;
    auto ramp = mix.ramp();
    int position = dryPosition;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = block.getChannelPointer ((size_t)ch) + start;
        const auto* sum = sumBuffer.getReadPointer (ch);
        auto* line = dryLine.getWritePointer (ch);
        // The copies are summed by now: the work buffer takes the dry voice as the line gives it.
        auto* dry = workBuffer.getWritePointer (ch);
        ramp = mix.ramp();
        position = dryPosition;
        for (int n = 0; n < numSamples;)
        {
            // The line holds one sample more than the delay, so the tap is the slot after the
            // write: up to either one's turn of the ring, the taps are read before the writes
            // reach them.
            const int tap = position >= latency ? position - latency : position - latency + lineLength;
            const int run = latency == 0 ? 1 : std::min ({numSamples - n, lineLength - position, lineLength - tap});
            if (latency == 0)
                line[position] = out[n];
            std::copy (line + tap, line + tap + run, dry + n);
            std::copy (out + n, out + n + run, line + position);
            position += run;
            if (position == lineLength)
                position = 0;
            n += run;
        }
        if (ramp.isSmoothing())
        {
            for (int n = 0; n < numSamples; ++n)
            {
                const float m = ramp.getNextValue();
                out[n] = (1.0f - m) * dry[n] + m * perVoice * sum[n];
            }
        }
        else
        {
            // A mix standing still goes through the block in lanes.
            const float m = ramp.getTargetValue();
            for (int n = 0; n < numSamples; ++n)
                out[n] = (1.0f - m) * dry[n] + m * perVoice * sum[n];
        }
    }
    // A mono block leaves the second line unfed; it stays silent as the shifters' right streams do.
    dryPosition = position;
    mix.advanceTo (ramp);
}

float VoiceDoubler::wobbleCentsAt (int64_t sample) const noexcept
{
    if (!lfoEnabled)
        return 0.0f;
    // A 0.25 Hz sine, its phase taken from the sample count so it never drifts with rounding.
    const double cycles = std::fmod (static_cast<double> (sample) * 0.25 / sampleRate, 1.0);
    return static_cast<float> (std::sin (2.0 * juce::MathConstants<double>::pi * cycles)) * lfoDepthCents;
}
