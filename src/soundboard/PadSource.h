#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

#include "soundboard/PadStream.h"

// A pad's file as the voices play it: its first second decoded in memory, so a pad starts
// the moment it is triggered, and the rest streamed from disk into one read-ahead buffer
// per voice by a reader thread. So a pad costs the same memory whatever the file's length.
// Where the file's rate is not the device's, both the head and the streams are resampled
// ahead (band-limited), so the voices only ever copy frames at the device's rate.
//
// Set up on a loading thread, then immutable apart from its streams (and a new device rate,
// while the audio thread does not play it): the audio thread consumes the streams, the reader
// thread fills them.
class PadSource final : private juce::TimeSliceClient
{
public:
    static constexpr int numStreams = 8;

    // Longest file a pad takes: a corrupt header must not make us believe in days of audio.
    static constexpr double maxFileSeconds = 20.0 * 60.0;
    // Decoded ahead of any streaming: longer than the reader thread could ever take to start.
    static constexpr double headSeconds = 1.0;
    // What each voice's stream holds ahead of where it plays.
    static constexpr double readAheadSeconds = 0.5;
    // Every decoded sample is held within this (+12 dBFS), as a damaged file may decode to
    // anything; non-finite samples become silence.
    static constexpr float maxLevel = 4.0f;
    // What a reader may report and still be read. The framework's readers copy whole frames
    // through a buffer of a few kilobytes and never move on when one frame is wider than that,
    // and a frame of samples under 8 bits is 0 bytes wide (a division by zero): a damaged header
    // may claim either. A pad plays two channels; a file with more than this is no recording.
    static constexpr unsigned int maxChannels = 64;
    static constexpr unsigned int minBitsPerSample = 8;
    static constexpr unsigned int maxBitsPerSample = 32;

    // Opens the file and decodes its head, ready for the device rate; nullptr when the file is
    // missing, unreadable, implausible or memory runs out, or when `cancelled` is set while the
    // head is decoded. The first stream is already asked to fill from the head's end, ready for
    // the first trigger.
    static std::unique_ptr<PadSource> open (juce::AudioFormatManager& formats, const juce::File& file,
                                            double deviceRate, const std::atomic<bool>* cancelled = nullptr);

    ~PadSource() override;

    // Streaming starts once the source is given to a reader thread; the source leaves it
    // when it goes (waiting for a read in progress to finish).
    void attachTo (juce::TimeSliceThread& thread);

    // Not real-time, and never while the audio thread plays the source: resamples the head for
    // a new device rate and empties the streams (a read in progress is waited for); a voice
    // asks its stream again from where it is. False when memory ran out: nothing plays then.
    bool setDeviceRate (double deviceRate);

    // One round of the reader's work: each stream read a step further. Whether any wants more.
    bool readAhead();

    int getFileRate() const noexcept { return fileRate; }
    int getDeviceRate() const noexcept { return deviceRate; }
    // Frames at the device's rate, as the voices count them.
    juce::int64 getLength() const noexcept { return length; }
    int getNumChannels() const noexcept { return head.getNumChannels(); }
    // The frames from the top that are in memory, at the device's rate.
    const juce::AudioBuffer<float>& getHead() const noexcept { return fileRate == deviceRate ? head : deviceHead; }
    juce::int64 getHeadLength() const noexcept { return getHead().getNumSamples(); }
    bool isStreamed() const noexcept { return reader != nullptr; }
    PadStream& getStream (int index) noexcept { return streams[static_cast<size_t> (index)]; }

    // What the source holds in memory: the head and the streams' buffers.
    std::size_t getMemoryBytes() const noexcept;

private:
    PadSource() = default;
    int useTimeSlice() override;
    // Allocates; false when the rates cannot be converted.
    bool convertHead();
    void allocateStreams();

    std::unique_ptr<juce::AudioFormatReader> reader;
    int fileRate = 0;
    int deviceRate = 0;
    juce::int64 fileLength = 0;
    juce::int64 length = 0;
    // At the file's rate; and resampled to the device's where that differs.
    juce::AudioBuffer<float> head;
    juce::AudioBuffer<float> deviceHead;
    std::array<PadStream, numStreams> streams;
    juce::AudioBuffer<float> input, output;
    // Held by the reader while it fills and by a change of rate: nothing else is taken under it.
    std::mutex fillLock;
    juce::TimeSliceThread* readerThread = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadSource)
};
