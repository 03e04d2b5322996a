#include "soundboard/PadVoices.h"

#include "dsp/blocks/DspUtils.h"
#include "soundboard/PadPlaybackMode.h"
#include "soundboard/RetriggerBehaviour.h"

namespace
{
constexpr int maxPendingRestarts = 8;

bool isQueueing (const PadVoices::Controls& controls) noexcept
{
    return controls.mode == PadPlaybackMode::retrigger && controls.retrigger == RetriggerBehaviour::queue;
}
} // namespace

void PadVoices::reset() noexcept
{
    for (auto& voice : voices)
        voice = Voice{};
    triggerCounter = 0;
}

void PadVoices::rescalePositions (double ratio) noexcept
{
    for (auto& voice : voices)
    {
        voice.position = static_cast<juce::int64> (static_cast<double> (voice.position) * ratio);
        voice.tailLeft = 0;
        voice.fadeInLeft = 0;
    }
}

//==============================================================================
void PadVoices::restartVoice (Voice& voice) noexcept
{
    if (voice.playing)
    {
        voice.tailPosition = voice.position;
        voice.tailLeft = fadeSamples;
    }

    voice.position = 0;
    voice.fadeInLeft = 0;
    voice.playing = true;
}

void PadVoices::stopVoice (Voice& voice) noexcept
{
    if (!voice.playing)
        return;

    // The position stays where it is, so PLAY/PAUSE can resume from it.
    voice.tailPosition = voice.position;
    voice.tailLeft = fadeSamples;
    voice.playing = false;
}

bool PadVoices::isAtEnd (const PadSource& source, const Voice& voice) noexcept
{
    if (source.playbackRate <= 0.0)
        return false;

    const auto length = source.getLength();
    if (length <= 0)
        return false;

    const double positionSeconds = static_cast<double> (voice.position) / source.playbackRate;
    const double lengthSeconds = static_cast<double> (length) / source.playbackRate;
    return positionSeconds >= lengthSeconds - 0.01;
}

void PadVoices::apply (PadEventQueue::Kind kind, const PadSource& source, const Controls& controls) noexcept
{
    auto& main = voices[0];
    const int mode = controls.mode;

    if (kind == PadEventQueue::Kind::release)
    {
        if (mode == PadPlaybackMode::hold)
            stopVoice (main);
        return;
    }

    switch (mode)
    {
    case PadPlaybackMode::oneShot:
    case PadPlaybackMode::hold:
        restartVoice (main);
        break;

    case PadPlaybackMode::loop:
    case PadPlaybackMode::toggle:
        if (main.playing)
            stopVoice (main);
        else
            restartVoice (main);
        break;

    case PadPlaybackMode::continuePlaying:
        if (!main.playing)
            restartVoice (main);
        break;

    case PadPlaybackMode::playPause:
        if (main.playing)
        {
            stopVoice (main);
        }
        else
        {
            if (isAtEnd (source, main))
                main.position = 0;
            main.fadeInLeft = main.position > 0 ? fadeSamples : 0;
            main.playing = true;
        }
        break;

    case PadPlaybackMode::retrigger:
        switch (controls.retrigger)
        {
        case RetriggerBehaviour::restart:
            restartVoice (main);
            break;

        case RetriggerBehaviour::overlap:
        {
            // First free voice; when all sound, take over the oldest (ties to the lower index).
            Voice* chosen = nullptr;
            Voice* oldest = nullptr;
            for (auto& voice : voices)
            {
                if (!voice.playing)
                {
                    chosen = &voice;
                    break;
                }
                if (oldest == nullptr || voice.triggerSequence < oldest->triggerSequence)
                    oldest = &voice;
            }
            if (chosen == nullptr)
                chosen = oldest;

            chosen->triggerSequence = triggerCounter++;
            restartVoice (*chosen);
            break;
        }

        case RetriggerBehaviour::ignoreWhilePlaying:
            if (!main.playing)
                restartVoice (main);
            break;

        case RetriggerBehaviour::queue:
            if (!main.playing)
                restartVoice (main);
            else if (controls.pendingRestarts.load() < maxPendingRestarts)
                controls.pendingRestarts.fetch_add (1);
            break;

        default:
            break;
        }
        break;

    default:
        break;
    }
}

//==============================================================================
void PadVoices::setGain (float gainDb) noexcept
{
    if (!(gainDb == targetGainDb))
    {
        targetGainDb = gainDb;
        targetGain = dsp::dbToGain (gainDb);
    }

    bool sounding = false;
    for (const auto& voice : voices)
        sounding = sounding || voice.playing || voice.tailLeft > 0;
    if (!sounding)
        currentGain = targetGain;
}

void PadVoices::mixInto (const PadSource& source, const Controls& controls, juce::AudioBuffer<float>& output,
                         int numSamples) noexcept
{
    const float gainStart = currentGain;
    const float gainEnd = targetGain;

    if (numSamples > 0)
    {
        for (int v = 0; v < numVoices; ++v)
            renderVoice (source, controls, v, output, numSamples, gainStart, gainEnd);
        currentGain = gainEnd;
    }

    auto& main = voices[0];
    if (isQueueing (controls) && !main.playing && controls.pendingRestarts.load() > 0)
    {
        controls.pendingRestarts.fetch_sub (1);
        restartVoice (main);
    }
}

void PadVoices::renderVoice (const PadSource& source, const Controls& controls, int voiceIndex,
                             juce::AudioBuffer<float>& output, int numSamples, float gainStart, float gainEnd) noexcept
{
    auto& voice = voices[static_cast<size_t> (voiceIndex)];
    if (!voice.playing && voice.tailLeft <= 0)
        return;

    const auto& data = *source.playback;
    const juce::int64 length = data.getNumSamples();
    const int dataChannels = data.getNumChannels();
    const int channels = juce::jmin (2, output.getNumChannels());
    const bool looping = controls.mode == PadPlaybackMode::loop;
    const float gainStep = numSamples > 0 ? (gainEnd - gainStart) / static_cast<float> (numSamples) : 0.0f;
    const float fadeScale = 1.0f / static_cast<float> (fadeSamples);

    // The fading remainder of a stopped or restarted sound.
    if (voice.tailLeft > 0)
    {
        float* dst[2]{};
        const float* src[2]{};
        for (int c = 0; c < channels; ++c)
        {
            dst[c] = output.getWritePointer (c);
            src[c] = data.getReadPointer (juce::jmin (c, dataChannels - 1));
        }

        juce::int64 pos = voice.tailPosition;
        int left = voice.tailLeft;

        for (int i = 0; i < numSamples && left > 0; ++i)
        {
            if (pos >= length)
            {
                if (!looping || length == 0)
                {
                    left = 0;
                    break;
                }
                pos = 0;
            }

            const float g = (gainStart + gainStep * static_cast<float> (i)) * static_cast<float> (left) * fadeScale;
            for (int c = 0; c < channels; ++c)
                dst[c][i] += src[c][pos] * g;

            ++pos;
            --left;
        }

        voice.tailPosition = pos;
        voice.tailLeft = left;
    }

    if (!voice.playing)
        return;

    const bool queued = voiceIndex == 0 && isQueueing (controls);

    int i = 0;
    while (i < numSamples)
    {
        if (voice.position >= length)
        {
            if (looping && length > 0)
            {
                voice.position = 0;
            }
            else if (queued && length > 0 && controls.pendingRestarts.load() > 0)
            {
                // Queued plays follow each other without a gap.
                controls.pendingRestarts.fetch_sub (1);
                voice.position = 0;
                voice.fadeInLeft = 0;
            }
            else
            {
                voice.playing = false;
                break;
            }
        }

        const int chunk = static_cast<int> (juce::jmin<juce::int64> (numSamples - i, length - voice.position));
        const int start = static_cast<int> (voice.position);

        for (int c = 0; c < channels; ++c)
        {
            const float* src = data.getReadPointer (juce::jmin (c, dataChannels - 1), start);
            float* dst = output.getWritePointer (c, i);
            int fadeIn = voice.fadeInLeft;

            for (int k = 0; k < chunk; ++k)
            {
                float g = gainStart + gainStep * static_cast<float> (i + k);
                if (fadeIn > 0)
                    g *= 1.0f - static_cast<float> (fadeIn--) * fadeScale;
                dst[k] += src[k] * g;
            }
        }

        voice.fadeInLeft = juce::jmax (0, voice.fadeInLeft - chunk);
        voice.position += chunk;
        i += chunk;
    }
}

//==============================================================================
bool PadVoices::isPlaying() const noexcept
{
    bool anyPlaying = false;
    for (const auto& voice : voices)
        anyPlaying = anyPlaying || voice.playing;
    return anyPlaying;
}

float PadVoices::getProgress (const PadSource& source, const Controls& controls) const noexcept
{
    const Voice* shown = &voices[0];

    if (controls.mode == PadPlaybackMode::retrigger && controls.retrigger == RetriggerBehaviour::overlap)
    {
        // The newest sounding voice.
        shown = nullptr;
        for (const auto& voice : voices)
            if (voice.playing && (shown == nullptr || voice.triggerSequence > shown->triggerSequence))
                shown = &voice;
    }

    const auto length = source.getLength();
    if (shown == nullptr || length <= 0)
        return 0.0f;

    const float fraction = static_cast<float> (static_cast<double> (shown->position) / static_cast<double> (length));

    if (shown->playing)
        return juce::jlimit (0.0f, 1.0f, fraction);
    if (controls.mode == PadPlaybackMode::playPause && !isAtEnd (source, *shown) && shown->position > 0)
        return juce::jlimit (0.0f, 1.0f, fraction); // a paused pad shows where it paused
    return 0.0f;
}
