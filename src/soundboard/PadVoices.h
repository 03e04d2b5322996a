#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <atomic>
#include <limits>

#include "soundboard/PadEventQueue.h"
#include "soundboard/PadSource.h"

// The eight voices of one pad on the audio thread: how triggers and releases start and
// stop them in each mode, and how they are mixed with the pad's gain, fades and tails.
// Each voice plays its own stream of the pad's source, whose frames are at the device rate
// already. Owned by the pad and touched only under its lock.
class PadVoices final
{
public:
    static constexpr int numVoices = PadSource::numStreams;

    // What the pad's settings say for this block.
    struct Controls
    {
        int mode = 0;
        int retrigger = 0;
        // Shared with the message thread, which empties it when the behaviour changes.
        std::atomic<int>& pendingRestarts;
    };

    // Not real-time: at the device's rate, stops, restarts of a sounding voice and resumes
    // are faded over this many samples. Fading tails are dropped; voices keep their place.
    void prepare (double deviceRate, int fadeLength);

    // Not real-time: after the source was set to this device rate (its streams then start
    // empty), each voice that has a place in the streamed part asks its stream from there.
    void resumeStreams (PadSource& source) noexcept;

    // Everything stops at once and forgets its place (a new file, or none).
    void reset() noexcept;

    // A trigger or release for this pad's source.
    void apply (PadEventQueue::Kind kind, PadSource& source, const Controls& controls) noexcept;

    // At the start of each block, before its triggers: the gain (in dB) glides only under a
    // sound; one that starts from silence starts at the set gain.
    void setGain (float gainDb) noexcept;

    // Adds every sounding voice into the output (at most two channels), then starts a queued
    // play if the main voice has ended. Where a stream has not yet read what a voice needs,
    // the voice plays silence and moves on; returns how many output samples that cost. Only
    // when rendering offline (mayWait) does it wait, up to a second per block, for the reader.
    int mixInto (PadSource& source, const Controls& controls, juce::AudioBuffer<float>& output, int numSamples,
                 bool mayWait) noexcept;

    std::size_t getMemoryBytes() const noexcept
    {
        return static_cast<std::size_t> (tails.getNumChannels()) * static_cast<std::size_t> (tails.getNumSamples()) *
               sizeof (float);
    }

    // Where the pad display stands: whether any voice plays, and how far the shown one is.
    bool isPlaying() const noexcept;
    float getProgress (const PadSource& source, const Controls& controls) const noexcept;

private:
    struct Voice
    {
        bool playing = false;
        // Output samples since the top of the file (frames of the source at the device rate).
        juce::int64 played = 0;
        int fadeInLeft = 0;
        // The sound left behind by a stop or a restart, rendered ahead into the tail buffer
        // (it may reach past what the stream keeps) and faded out from there.
        int tailLeft = 0;
        int tailLength = 0;
        int triggerSequence = 0;
    };

    struct Reader;

    void restartVoice (PadSource& source, const Controls& controls, int voiceIndex) noexcept;
    void stopVoice (PadSource& source, const Controls& controls, int voiceIndex) noexcept;
    void startFromTop (PadSource& source, int voiceIndex) noexcept;
    int captureTail (PadSource& source, const Controls& controls, int voiceIndex) noexcept;
    // The file's length in output samples.
    static juce::int64 getPlayLength (const PadSource& source) noexcept { return source.getLength(); }
    bool isAtEnd (const PadSource& source, const Voice& voice) const noexcept;
    static int renderRun (Reader& reader, float* const* dst, int channels, juce::int64 played, int run,
                          const float* gains) noexcept;
    void waitForStream (PadStream& stream, juce::int64 neededEnd) const noexcept;
    int renderVoice (PadSource& source, const Controls& controls, int voiceIndex, juce::AudioBuffer<float>& output,
                     int numSamples, float gainStart, float gainEnd, bool mayWait) noexcept;

    std::array<Voice, numVoices> voices;
    int triggerCounter = 0;
    int fadeSamples = 1;
    double deviceRate = 44100.0;
    // Two channels per voice, fadeSamples long.
    juce::AudioBuffer<float> tails;
    // Counted while capturing a tail, added to the block's figure.
    int tailStarvation = 0;
    juce::uint32 waitDeadline = 0;

    float currentGain = 1.0f;
    // The set gain as a factor, worked out again only when the dB value changes.
    float targetGainDb = std::numeric_limits<float>::quiet_NaN();
    float targetGain = 1.0f;
};
