#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <cstdint>

#include "soundboard/PadResampler.h"

// One voice's read-ahead of a pad file: a ring of frames at the device's rate that a reader
// thread fills from disk (resampling there, when the rates differ) while the audio thread
// plays from it. Neither side waits: the
// audio thread asks for the stream to continue from a frame and reads whatever has arrived;
// the reader thread serves the latest request and fills as far as the voice lets it.
//
// One consumer (the voice, on the audio thread, or the thread that sets the pad up before
// handing it over) and one producer (the reader thread). Frames are numbered at the device's
// rate from the file's start.
class PadStream final
{
public:
    // Before either side uses it, or again while neither does; not real-time. Forgets any request.
    void allocate (int numChannels, int capacityFrames);
    std::size_t getMemoryBytes() const noexcept;

    //==============================================================================
    // Consumer.

    // From now on the stream fills from this frame. A request for the frame it already
    // started from, with nothing of it used since, keeps what was read.
    void restartAt (juce::int64 frame) noexcept;

    // Frames the consumer no longer needs, so the reader may fill past them; only ever moves forward.
    void release (juce::int64 upToFrame) noexcept;

    // The frames readable now: [from, to); empty while the reader has not yet taken up
    // the latest request.
    struct Window
    {
        juce::int64 from = 0, to = 0;
    };
    Window getReadable() const noexcept;

    float getSample (int channel, juce::int64 frame) const noexcept
    {
        return ring.getReadPointer (channel)[static_cast<int> (frame & mask)];
    }

    // Whether the frames [from, to) lie in one piece of the ring, and where it starts.
    bool isContiguous (juce::int64 from, juce::int64 to) const noexcept
    {
        return (from & mask) + (to - from) <= static_cast<juce::int64> (capacity);
    }
    const float* getReadPointer (int channel, juce::int64 frame) const noexcept
    {
        return ring.getReadPointer (channel) + static_cast<int> (frame & mask);
    }

    //==============================================================================
    // Producer.

    // Where the frames come from: the file at its own rate, converted to the device's rate
    // when the two differ. Decoded and converted frames are held to +-maxLevel, non-finite
    // ones made silence.
    struct Feed
    {
        juce::AudioFormatReader& reader;
        juce::int64 fileLength;   // frames in the file
        juce::int64 outputLength; // the same at the device's rate
        int fileRate, deviceRate;
        float maxLevel;
        juce::AudioBuffer<float>& input;  // room for the file frames of one read
        juce::AudioBuffer<float>& output; // room for what they become at the device's rate
    };

    // Reads the next frames (at most maxFrames at the device's rate); returns how many it added.
    int fill (const Feed& feed, int maxFrames);

    // Whether the ring has room the reader could fill (nothing requested counts as full).
    bool wantsMore (juce::int64 outputLength) const noexcept;

    // Non-finite samples become silence, the rest is held within +-maxLevel.
    static void holdLevel (float* samples, int numSamples, float maxLevel) noexcept;

private:
    juce::AudioBuffer<float> ring;
    int capacity = 0;
    juce::int64 mask = 0;

    // Written by the consumer.
    std::atomic<std::uint32_t> requestSerial{0};
    std::atomic<juce::int64> requestedFrame{0};
    std::atomic<juce::int64> released{0};

    // Written by the producer.
    std::atomic<std::uint32_t> servedSerial{0};
    std::atomic<juce::int64> written{0};

    // Consumer's own.
    std::uint32_t consumerSerial = 0;
    juce::int64 consumerRequest = -1;
    juce::int64 consumerReleased = 0;

    // Producer's own.
    juce::int64 writePosition = 0;
    // The next file frame the resampler takes, and whether it must start again at writePosition.
    juce::int64 inputPosition = 0;
    bool resamplerFresh = false;
    PadResampler resampler;
};
