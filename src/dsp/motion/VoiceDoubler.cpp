#include "dsp/motion/VoiceDoubler.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float twoPi = 6.28318530717958647692f;
constexpr float halfPi = 1.57079632679489661923f;
// The voices' shifters lag by about a grain and a splice search and may stumble for as long again.
constexpr double warmUpSeconds = 0.06;
} // namespace

void VoiceDoubler::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    mix.prepare (sampleRate);
    for (auto& voice : voices)
        voice.prepare ({sampleRate, 1, 2});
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
    mix.reset();
    warmUpRemaining = 0;
    resting = false;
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

    // Running dry counts: a later mix glides in rather than jumping.
    mix.markRunning();
    if (mix.getTarget() <= 0.0f && !mix.isGliding())
    {
        resting = true;
        return;
    }
    if (resting)
    {
        // Voices resumed where they stood would play what they held then; they start clean and
        // are heard once their first grains have settled.
        resting = false;
        for (auto& voice : voices)
            voice.reset();
        warmUpRemaining = static_cast<int> (std::lround (warmUpSeconds * sampleRate));
    }

    const int numSamples = (int)block.getNumSamples();
    for (int start = 0; start < numSamples; start += maxChunk)
        processChunk (block, start, std::min (maxChunk, numSamples - start));
}

void VoiceDoubler::processChunk (const juce::dsp::AudioBlock<float>& block, int start, int numSamples) noexcept
{
    const int numChannels = std::min ((int)block.getNumChannels(), 2);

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
    juce::dsp::AudioBlock<float> workBlock (work);

    for (int i = 0; i < voiceCount; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
            work.copyFrom (ch, 0, block.getChannelPointer ((size_t)ch) + start, numSamples);

        auto& voice = voices[static_cast<size_t> (i)];
        // The shifter ignores a target it already has, so this is cheap when nothing moved.
        voice.setSemitones ((wobbleCents + detuneCents[static_cast<size_t> (i)]) / 100.0f);
        voice.setMixFraction (1.0f); // fully shifted: the dry voice is mixed in here, not in the shifter
        voice.process (juce::dsp::ProcessContextReplacing<float> (workBlock));

        for (int ch = 0; ch < numChannels; ++ch)
            sumBuffer.addFrom (ch, 0, work, ch, 0, numSamples);
    }

    const float perVoice = 1.0f / static_cast<float> (voiceCount);
    auto ramp = mix.ramp();
    int warmUp = warmUpRemaining;
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* out = block.getChannelPointer ((size_t)ch) + start;
        const auto* sum = sumBuffer.getReadPointer (ch);
        ramp = mix.ramp();
        warmUp = warmUpRemaining;
        for (int n = 0; n < numSamples; ++n)
        {
            float m = 0.0f;
            if (warmUp > 0)
                --warmUp;
            else
                m = ramp.getNextValue();
            out[n] = (1.0f - m) * out[n] + m * perVoice * sum[n];
        }
    }
    warmUpRemaining = numChannels > 0 ? warmUp : std::max (0, warmUpRemaining - numSamples);
    mix.advanceTo (ramp);
}
