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

// Inputs that start with "HDR:" give a WAV or AIFF header field by field, so that mutations
// sweep the channels, bits, rate and declared length straight away instead of hunting for
// them among the audio bytes. After the tag, little-endian: kind (1 byte, even WAV, odd AIFF),
// channels (2), bits (2), rate (4), the bytes the data chunk claims (4; an AIFF's frame count
// claims the same number), WAV format tag (2); the rest is the data.
constexpr size_t headerFieldsSize = 4 + 1 + 2 + 2 + 4 + 4 + 2;

bool describesHeader (const uint8_t* data, size_t size)
{
    return size >= headerFieldsSize && std::memcmp (data, "HDR:", 4) == 0;
}

juce::MemoryBlock fileFromHeaderFields (const uint8_t* data, size_t size)
{
    const auto u16 = [&] (size_t at) { return static_cast<uint16_t> (data[at] | (data[at + 1] << 8)); };
    const auto u32 = [&] (size_t at)
    { return static_cast<uint32_t> (u16 (at) | (static_cast<uint32_t> (u16 (at + 2)) << 16)); };
    const bool aiff = (data[4] & 1) != 0;
    const auto channels = u16 (5), bits = u16 (7);
    const auto rate = u32 (9), declared = u32 (13);
    const auto formatTag = u16 (17);
    const auto* audio = data + headerFieldsSize;
    const auto audioBytes = size - headerFieldsSize;

    juce::MemoryOutputStream chunks;
    if (!aiff)
    {
        const auto block = static_cast<uint16_t> (static_cast<uint32_t> (channels) * bits / 8);
        chunks.write ("fmt ", 4);
        chunks.writeInt (16);
        chunks.writeShort (static_cast<short> (formatTag));
        chunks.writeShort (static_cast<short> (channels));
        chunks.writeInt (static_cast<int> (rate));
        chunks.writeInt (static_cast<int> (rate * block));
        chunks.writeShort (static_cast<short> (block));
        chunks.writeShort (static_cast<short> (bits));
        chunks.write ("data", 4);
        chunks.writeInt (static_cast<int> (declared));
        chunks.write (audio, audioBytes);
    }
    else
    {
        chunks.write ("COMM", 4);
        chunks.writeIntBigEndian (18);
        chunks.writeShortBigEndian (static_cast<short> (channels));
        chunks.writeIntBigEndian (static_cast<int> (declared));
        chunks.writeShortBigEndian (static_cast<short> (bits));
        // The rate as an 80-bit extended float.
        int exponent = 0;
        while (exponent < 31 && (rate >> (exponent + 1)) != 0)
            ++exponent;
        chunks.writeShortBigEndian (static_cast<short> (rate == 0 ? 0 : 16383 + exponent));
        chunks.writeInt64BigEndian (static_cast<juce::int64> (static_cast<uint64_t> (rate) << (63 - exponent)));
        chunks.write ("SSND", 4);
        chunks.writeIntBigEndian (static_cast<int> (declared + 8));
        chunks.writeIntBigEndian (0);
        chunks.writeIntBigEndian (0);
        chunks.write (audio, audioBytes);
    }

    juce::MemoryOutputStream file;
    file.write (aiff ? "FORM" : "RIFF", 4);
    if (aiff)
        file.writeIntBigEndian (static_cast<int> (chunks.getDataSize() + 4));
    else
        file.writeInt (static_cast<int> (chunks.getDataSize() + 4));
    file.write (aiff ? "AIFF" : "WAVE", 4);
    file << chunks;
    return file.getMemoryBlock();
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

    juce::MemoryBlock described;
    if (describesHeader (data, size))
    {
        described = fileFromHeaderFields (data, size);
        data = static_cast<const uint8_t*> (described.getData());
        size = described.getSize();
    }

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
