#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

// A pad's audio: the file as decoded, and the same resampled to the device rate (shared
// with the decoded data when the rates agree). Immutable once published to the voices.
struct PadSource final
{
    // Longest file a pad takes: its audio is held in memory, and a corrupt header
    // must not make us reserve gigabytes.
    static constexpr double maxFileSeconds = 20.0 * 60.0;

    // Decodes the file and resamples it to the device rate; nullptr when the file is
    // missing, unreadable, implausible or too large for memory.
    static std::unique_ptr<PadSource> decode (juce::AudioFormatManager& formats, const juce::File& file,
                                              double deviceRate);

    // The same audio at another device rate; nullptr when memory runs out.
    std::unique_ptr<PadSource> resampledTo (double deviceRate) const;

    int getLength() const noexcept { return playback->getNumSamples(); }

    std::shared_ptr<const juce::AudioBuffer<float>> decoded;
    double decodedRate = 0.0;
    std::shared_ptr<const juce::AudioBuffer<float>> playback;
    double playbackRate = 0.0;
};
