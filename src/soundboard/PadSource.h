#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <array>
#include <memory>

#include "soundboard/PadStream.h"

// A pad's file as the voices play it: its first second decoded in memory, so a pad starts
// the moment it is triggered, and the rest streamed from disk into one read-ahead buffer
// per voice by a reader thread. So a pad costs the same memory whatever the file's length.
// Frames are at the file's own rate; the voices resample as they play.
//
// Set up on a loading thread, then immutable apart from its streams: the audio thread
// consumes them, the reader thread fills them.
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

    // Opens the file and decodes its head; nullptr when the file is missing, unreadable,
    // implausible or memory runs out. The first stream is already asked to fill from the
    // head's end, ready for the first trigger.
    static std::unique_ptr<PadSource> open (juce::AudioFormatManager& formats, const juce::File& file);

    ~PadSource() override;

    // Streaming starts once the source is given to a reader thread; the source leaves it
    // when it goes (waiting for a read in progress to finish).
    void attachTo (juce::TimeSliceThread& thread);

    double getFileRate() const noexcept { return fileRate; }
    juce::int64 getLength() const noexcept { return length; }
    int getNumChannels() const noexcept { return head.getNumChannels(); }
    juce::int64 getHeadLength() const noexcept { return head.getNumSamples(); }
    const juce::AudioBuffer<float>& getHead() const noexcept { return head; }
    bool isStreamed() const noexcept { return getHeadLength() < length; }
    PadStream& getStream (int index) noexcept { return streams[static_cast<size_t> (index)]; }

    // The head as the voices play it at a device rate other than the file's: resampled ahead
    // for the output samples whose frames all lie in the head, so that short sounds and the
    // start of long ones cost a copy. Set when the pad is loaded and when the rate changes,
    // never while the audio thread plays the source.
    void setDeviceHead (juce::AudioBuffer<float>&& samples, double deviceRate) noexcept
    {
        deviceHead = std::move (samples);
        deviceHeadRate = deviceRate;
    }
    const juce::AudioBuffer<float>& getDeviceHead() const noexcept { return deviceHead; }
    double getDeviceHeadRate() const noexcept { return deviceHeadRate; }

    // What the source holds in memory: the head and the streams' buffers.
    std::size_t getMemoryBytes() const noexcept;

private:
    PadSource() = default;
    int useTimeSlice() override;

    std::unique_ptr<juce::AudioFormatReader> reader;
    double fileRate = 0.0;
    juce::int64 length = 0;
    juce::AudioBuffer<float> head;
    juce::AudioBuffer<float> deviceHead;
    double deviceHeadRate = 0.0;
    std::array<PadStream, numStreams> streams;
    juce::AudioBuffer<float> scratch;
    juce::TimeSliceThread* readerThread = nullptr;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadSource)
};
