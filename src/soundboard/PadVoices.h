#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <limits>

#include "soundboard/PadEventQueue.h"
#include "soundboard/PadSource.h"

// The eight voices of one pad on the audio thread: how triggers and releases start and
// stop them in each mode, and how they are mixed with the pad's gain, fades and tails.
// Owned by the pad and touched only under its lock.
class PadVoices final
{
public:
    static constexpr int numVoices = 8;

    // What the pad's settings say for this block.
    struct Controls
    {
        int mode = 0;
        int retrigger = 0;
        // Shared with the message thread, which empties it when the behaviour changes.
        std::atomic<int>& pendingRestarts;
    };

    // Stops, restarts of a sounding voice and resumes are faded over this many samples.
    void setFadeLength (int samples) noexcept { fadeSamples = juce::jmax (1, samples); }

    // Everything stops at once and forgets its place (a new file, or none).
    void reset() noexcept;

    // Keeps the voices where they are in time when the audio moves to another rate.
    void rescalePositions (double ratio) noexcept;

    // A trigger or release for this pad's source.
    void apply (PadEventQueue::Kind kind, const PadSource& source, const Controls& controls) noexcept;

    // At the start of each block, before its triggers: the gain (in dB) glides only under a
    // sound; one that starts from silence starts at the set gain.
    void setGain (float gainDb) noexcept;

    // Adds every sounding voice into the output (at most two channels), then starts a queued
    // play if the main voice has ended.
    void mixInto (const PadSource& source, const Controls& controls, juce::AudioBuffer<float>& output,
                  int numSamples) noexcept;

    // Where the pad display stands: whether any voice plays, and how far the shown one is.
    bool isPlaying() const noexcept;
    float getProgress (const PadSource& source, const Controls& controls) const noexcept;

private:
    struct Voice
    {
        bool playing = false;
        juce::int64 position = 0;
        int fadeInLeft = 0;
        // The sound left behind by a stop or a restart, fading out.
        juce::int64 tailPosition = 0;
        int tailLeft = 0;
        int triggerSequence = 0;
    };

    void restartVoice (Voice& voice) noexcept;
    void stopVoice (Voice& voice) noexcept;
    static bool isAtEnd (const PadSource& source, const Voice& voice) noexcept;
    void renderVoice (const PadSource& source, const Controls& controls, int voiceIndex,
                      juce::AudioBuffer<float>& output, int numSamples, float gainStart, float gainEnd) noexcept;

    std::array<Voice, numVoices> voices;
    int triggerCounter = 0;
    int fadeSamples = 1;

    float currentGain = 1.0f;
    // The set gain as a factor, worked out again only when the dB value changes.
    float targetGainDb = std::numeric_limits<float>::quiet_NaN();
    float targetGain = 1.0f;
};
