/*
 * Joins up to four WAV voice prompts, each followed by a quarter second of silence, and resamples
 * the joined mono track by linear interpolation to the requested rate and pitch. A missing file,
 * or one not recorded at 48 kHz, yields an empty vector.
 */
#include "support/RecordedSpeech.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <memory>

namespace test
{
std::vector<float> recordedSpeech (double sampleRate, double pitch, int numWords)
{
    constexpr double recordedRate = 48000.0;
    std::vector<float> words;
    juce::WavAudioFormat wav;
    const char* names[] = {"Front_Center.wav", "Front_Left.wav", "Rear_Right.wav", "Side_Left.wav"};
    // numWords is clamped to 1..4, the number of file names.
    for (int w = 0; w < juce::jlimit (1, 4, numWords); ++w)
    {
        const juce::File file (juce::String ("/usr/share/sounds/alsa/") + names[w]);
        std::unique_ptr<juce::AudioFormatReader> reader (
            wav.createReaderFor (file.createInputStream().release(), true));
        if (reader == nullptr || reader->sampleRate != recordedRate)
            return {};
        juce::AudioBuffer<float> b (1, (int)reader->lengthInSamples);
        // Only the left channel is read (useLeftChan true, useRightChan false).
        reader->read (&b, 0, b.getNumSamples(), 0, true, false);
        words.insert (words.end(), b.getReadPointer (0), b.getReadPointer (0) + b.getNumSamples());
        // A quarter second at 48 kHz is 12000 zero samples after each word.
        words.resize (words.size() + (size_t)(0.25 * recordedRate), 0.0f);
    }

    // Linear interpolation: plenty for a test voice, whose energy lies far below the rates used.
    const double step = recordedRate / sampleRate * pitch;
    std::vector<float> out;
    // step is input samples per output sample. At 44.1 kHz and pitch 1 it is about 1.088; at 48
    // kHz and pitch 0.8 it is 0.8, so the output is 1.25 times longer and lower. The bound keeps i
    // + 1 inside words.
    for (double position = 0.0; position + 1.0 < (double)words.size(); position += step)
    {
        const auto i = (size_t)position;
        const auto f = (float)(position - (double)i);
        out.push_back ((1.0f - f) * words[i] + f * words[i + 1]);
    }
    return out;
}
} // namespace test
