// A pad's audio file (WAV, AIFF, FLAC, Ogg or MP3, told by its first bytes as a user's file
// would be by its name) through the pad loader and the streaming reader: whatever a voice
// could play, from memory or from a stream, resampled or not, is finite and within the held
// range, and no header makes a read loop or crawl (run-fuzz.sh gives each input a time limit).
#include "soundboard/PadSource.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <unistd.h>

namespace
{
const char* extensionFor (const uint8_t* data, size_t size)
{
    const auto starts = [&] (const char* magic)
    { return size >= std::strlen (magic) && std::memcmp (data, magic, std::strlen (magic)) == 0; };
    if (starts ("RIFF"))
        return ".wav";
    if (starts ("FORM"))
        return ".aiff";
    if (starts ("fLaC"))
        return ".flac";
    if (starts ("OggS"))
        return ".ogg";
    return ".mp3";
}

void check (const float* samples, juce::int64 count)
{
    for (juce::int64 i = 0; i < count; ++i)
        if (!(std::abs (samples[i]) <= PadSource::maxLevel))
            __builtin_trap();
}

// Reads a stream from the given frame as a voice would, half a second at most (several reads
// of the reader thread; a damaged header may claim minutes of silence, and a short run per
// input leaves the fuzzer time for many more headers), checking every frame delivered.
void playStream (PadSource& source, int index, juce::int64 from)
{
    auto& stream = source.getStream (index);
    stream.restartAt (from);
    const auto end = juce::jmin (source.getLength(), from + static_cast<juce::int64> (source.getDeviceRate()) / 2);
    auto position = from;
    for (int round = 0; round < 400 && position < end; ++round)
    {
        source.readAhead();
        const auto window = stream.getReadable();
        for (auto frame = juce::jmax (window.from, position); frame < window.to; ++frame)
            for (int c = 0; c < source.getNumChannels(); ++c)
                if (!(std::abs (stream.getSample (c, frame)) <= PadSource::maxLevel))
                    __builtin_trap();
        position = juce::jmax (position, window.to);
        stream.release (position);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static juce::AudioFormatManager formats;
    if (formats.getNumKnownFormats() == 0)
        formats.registerBasicFormats();

    const auto file =
        juce::File::getSpecialLocation (juce::File::tempDirectory)
            .getChildFile ("mivora-fuzz-pad-" + juce::String (static_cast<int> (getpid())) + extensionFor (data, size));
    if (!file.replaceWithData (data, size))
        return 0;

    // Both at the file's rate and resampled, as the size happens to choose.
    const double deviceRate = size % 2 == 0 ? 44100.0 : 48000.0;
    auto source = PadSource::open (formats, file, deviceRate);
    if (source != nullptr)
    {
        const auto& head = source->getHead();
        if (head.getNumSamples() > source->getLength())
            __builtin_trap();
        for (int c = 0; c < head.getNumChannels(); ++c)
            check (head.getReadPointer (c), head.getNumSamples());

        if (source->isStreamed())
        {
            playStream (*source, 0, source->getHeadLength());
            playStream (*source, 1, source->getLength() / 2);
            if (source->setDeviceRate (deviceRate == 44100.0 ? 32000.0 : 44100.0))
                playStream (*source, 0, source->getHeadLength());
        }
    }
    file.deleteFile();
    return 0;
}
