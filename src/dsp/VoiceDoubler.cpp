#include "dsp/VoiceDoubler.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float halfPi = 1.57079632679489661923f;
} // namespace

void VoiceDoubler::prepare (double newSampleRate)
{
    sampleRate = newSampleRate > 0.0 ? newSampleRate : 44100.0;
    for (auto& voice : voices)
        voice.prepare (sampleRate);
    lfoIncrement = static_cast<float> (halfPi / sampleRate); // a 0.25 Hz sine
    workBuffer.setSize (2, maxChunk);
    sumBuffer.setSize (2, maxChunk);
    workBuffer.clear();
    sumBuffer.clear();
    reset();
}

void VoiceDoubler::reset() noexcept
{
    for (auto& voice : voices)
        voice.reset();
    lfoPhase = 0.0f;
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
    mix = std::clamp (percent, 0.0f, 100.0f) / 100.0f;
}

void VoiceDoubler::updateDetunes() noexcept
{
    for (size_t i = 0; i < detuneCents.size(); ++i)
        detuneCents[i] = intensityScale * baseDetuneCents[i];
    lfoDepthCents = 8.0f * intensityScale;
}

void VoiceDoubler::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (mix <= 0.0f || buffer.getNumChannels() < 1 || workBuffer.getNumSamples() < maxChunk)
        return;

    for (int start = 0; start < buffer.getNumSamples(); start += maxChunk)
        processChunk (buffer, start, std::min (maxChunk, buffer.getNumSamples() - start));
}

void VoiceDoubler::processChunk (juce::AudioBuffer<float>& buffer, int start, int numSamples) noexcept
{
    const int numChannels = std::min (buffer.getNumChannels(), 2);

    for (int ch = 0; ch < numChannels; ++ch)
        sumBuffer.clear (ch, 0, numSamples);

    // The wobble moves once per chunk: at 0.25 Hz a chunk's worth of phase is inaudible as a step.
    float wobbleCents = 0.0f;
    if (lfoEnabled)
    {
        lfoPhase = std::fmod (lfoPhase + static_cast<float> (numSamples) * lfoIncrement, twoPi);
        wobbleCents = std::sin (lfoPhase) * lfoDepthCents;
    }

    // A view of the first numSamples of the work buffer over the buffer's channels, so a mono
    // block is shifted as mono. It points at existing storage and allocates nothing.
    juce::AudioBuffer<float> work (workBuffer.getArrayOfWritePointers(), numChannels, numSamples);

    for (int i = 0; i < voiceCount; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            work.copyFrom (ch, 0, buffer, ch, start, numSamples);

        auto& voice = voices[static_cast<size_t> (i)];
        // The shifter ignores a target it already has, so this is cheap when nothing moved.
        voice.setSemitones ((wobbleCents + detuneCents[static_cast<size_t> (i)]) / 100.0f);
        voice.setMixFraction (1.0f); // fully shifted: the dry voice is mixed in here, not in the shifter
        voice.process (work);

        for (int ch = 0; ch < numChannels; ++ch)
            sumBuffer.addFrom (ch, 0, work, ch, 0, numSamples);
    }

    const float wetGain = mix / static_cast<float> (voiceCount);
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = buffer.getWritePointer (ch, start);
        const auto* sum = sumBuffer.getReadPointer (ch);
        for (int n = 0; n < numSamples; ++n)
            out[n] = (1.0f - mix) * out[n] + wetGain * sum[n];
    }
}
