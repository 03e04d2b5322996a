/*
 * Runs a scenario's processor over a synthetic voice block by block, saves such renders as WAV
 * files, and measures how far a new render lies from a saved one. render processes each block and
 * writes the result back over the voice buffer at the same offset. writeRender writes to a
 * temporary file and only then replaces the target. compareWithFile reads the reference whole,
 * records any difference in channels, length or rate, and still reports largestDifferenceDb over
 * the common part.
 */
#include "RenderCompare.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace bench
{
juce::AudioBuffer<float> render (const Scenario& scenario, const Setting& setting, double seconds)
{
    auto processor = makeProcessor (scenario, setting);
    // At least one whole block: 2 s at 48000 Hz gives 96000 samples, and 0 s still gives one
    // block.
    const int total = juce::jmax (setting.block, (int)std::lround (seconds * setting.rate));
    auto audio = makeVoice (setting.rate, total);

    juce::AudioBuffer<float> block (2, setting.block);
    juce::MidiBuffer midi;
    for (int start = 0, index = 0; start < total; start += setting.block, ++index)
    {
        // Only the last block can be short: 96000 samples in 512-sample blocks is 187 full blocks
        // and a final one of 256.
        const int n = juce::jmin (setting.block, total - start);
        // Triggers fire on block 0 and then every blocksBetweenTriggers blocks, before that
        // block's audio is copied in.
        if (scenario.beforeBlock && index % blocksBetweenTriggers == 0)
            scenario.beforeBlock (*processor);
        // Avoiding reallocation lets the final short block shrink the buffer without allocating;
        // old content need not be kept because it is overwritten next.
        block.setSize (2, n, false, false, true);
        for (int ch = 0; ch < 2; ++ch)
            block.copyFrom (ch, 0, audio, ch, start, n);
        // Cleared each block so no event from one call reaches the next.
        midi.clear();
        processor->processBlock (block, midi);
        for (int ch = 0; ch < 2; ++ch)
            audio.copyFrom (ch, start, block, ch, 0, n);
    }
    return audio;
}

juce::String renderFileName (const Scenario& scenario, const Setting& setting)
{
    return juce::String (scenario.name) + "-" + juce::String ((int)setting.rate) + "-" + juce::String (setting.block) +
           ".wav";
}

bool writeRender (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate)
{
    // Written beside the target and moved over it, so a failed write never leaves half a file.
    const juce::TemporaryFile temp (file);
    {
        auto stream = temp.getFile().createOutputStream();
        if (stream == nullptr)
            return false;
        juce::WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer (
            wav.createWriterFor (stream.get(), sampleRate, (unsigned int)audio.getNumChannels(), 32, {}, 0));
        if (writer == nullptr)
            return false;
        // Released only once the writer exists, so the stream has a single owner on every path.
        stream.release(); // the writer owns it now
        if (!writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples()))
            return false;
    }
    return temp.overwriteTargetFileWithTemporary();
}

float largestDifferenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    const int channels = juce::jmin (a.getNumChannels(), b.getNumChannels());
    const int samples = juce::jmin (a.getNumSamples(), b.getNumSamples());
    float largest = 0.0f;
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = a.getReadPointer (ch);
        const float* y = b.getReadPointer (ch);
        for (int i = 0; i < samples; ++i)
        {
            const float d = std::abs (x[i] - y[i]);
            // A NaN on either side is as different as it gets.
            if (!(d <= largest))
                largest = std::isnan (d) ? std::numeric_limits<float>::infinity() : d;
        }
    }
    // Equal buffers, or no common samples, report silenceDb; a largest difference of 0.001 gives
    // -60 dB, and 1e-12 gives -240, floored to -200.
    if (largest <= 0.0f)
        return silenceDb;
    return juce::jmax (silenceDb, 20.0f * std::log10 (largest));
}

Comparison compareWithFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& reference)
{
    Comparison result;
    if (!reference.existsAsFile())
    {
        result.problem = "no reference file " + reference.getFileName();
        return result;
    }

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (
        wav.createReaderFor (reference.createInputStream().release(), true));
    if (reader == nullptr)
    {
        result.problem = reference.getFileName() + " is not a readable WAV file";
        return result;
    }

    const auto length = reader->lengthInSamples;
    const int channels = (int)reader->numChannels;
    // The upper bound keeps the length usable as an int sample count.
    if (channels < 1 || length < 0 || length > std::numeric_limits<int>::max() / 2)
    {
        result.problem = reference.getFileName() + " has an impossible size";
        return result;
    }

    juce::AudioBuffer<float> before (channels, (int)length);
    if (!reader->read (&before, 0, (int)length, 0, true, true))
    {
        result.problem = reference.getFileName() + " is cut short";
        return result;
    }
    // Set only after every sample of the reference has been read.
    result.readable = true;

    result.sameShape =
        channels == audio.getNumChannels() && (int)length == audio.getNumSamples() && reader->sampleRate == sampleRate;
    // A mismatch keeps the comparison going, but within() then fails because sameShape is false.
    if (!result.sameShape)
        result.problem = "reference has " + juce::String (channels) + " channels, " + juce::String (length) +
                         " samples at " + juce::String (reader->sampleRate) + " Hz; the render has " +
                         juce::String (audio.getNumChannels()) + ", " + juce::String (audio.getNumSamples()) + " at " +
                         juce::String (sampleRate) + " Hz";

    result.largestDifferenceDb = largestDifferenceDb (audio, before);
    return result;
}
} // namespace bench
