#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

// Pad files whose headers claim what no reader should believe, a reader that holds its opens
// back as a hanging disk would, and a way to run a call that may never return.
namespace test
{
// Runs the call on a thread of its own and waits up to the time-out; false when it has not
// returned by then (the thread is left to itself, so a hang fails the test instead of stopping it).
// The time it took is given back when it returned.
inline bool returnsWithin (int timeoutMs, std::function<void()> call, double* tookMs = nullptr)
{
    struct Shared
    {
        std::function<void()> call;
        juce::WaitableEvent done{true};
    };
    auto shared = std::make_shared<Shared>();
    shared->call = std::move (call);
    const auto start = std::chrono::steady_clock::now();
    std::thread (
        [shared]
        {
            shared->call();
            shared->done.signal();
        })
        .detach();
    if (!shared->done.wait (timeoutMs))
        return false;
    if (tookMs != nullptr)
        *tookMs = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
    return true;
}

//==============================================================================
// A WAV reader that holds every open of a file whose name starts with "held" until let go.
struct HeldOpens
{
    juce::WaitableEvent letGo{true};
    std::atomic<int> waiting{0};
};

class HeldWavFormat final : public juce::WavAudioFormat
{
public:
    explicit HeldWavFormat (std::shared_ptr<HeldOpens> h) : held (std::move (h)) {}

    juce::AudioFormatReader* createReaderFor (juce::InputStream* in, bool deleteStreamIfOpeningFails) override
    {
        if (auto* file = dynamic_cast<juce::FileInputStream*> (in))
            if (file->getFile().getFileName().startsWith ("held"))
            {
                ++held->waiting;
                held->letGo.wait();
            }
        return juce::WavAudioFormat::createReaderFor (in, deleteStreamIfOpeningFails);
    }

private:
    std::shared_ptr<HeldOpens> held;
};

// The basic formats, with held WAV opens in front.
inline std::shared_ptr<juce::AudioFormatManager> formatsHolding (std::shared_ptr<HeldOpens> held)
{
    auto formats = std::make_shared<juce::AudioFormatManager>();
    // The framework's other basic formats one by one: registering its WAV format beside the held
    // one would be the same format twice.
    formats->registerFormat (new HeldWavFormat (std::move (held)), true);
    formats->registerFormat (new juce::AiffAudioFormat(), false);
    formats->registerFormat (new juce::FlacAudioFormat(), false);
    formats->registerFormat (new juce::OggVorbisAudioFormat(), false);
    formats->registerFormat (new juce::MP3AudioFormat(), false);
    return formats;
}

inline bool waitFor (const std::function<bool()>& condition, int timeoutMs = 10000)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32> (timeoutMs);
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::Thread::sleep (1);
    }
    return true;
}

//==============================================================================
// Some bytes of sound for a file's data: a slow ramp, so a reader that does read it decodes something.
inline void writePayload (juce::MemoryOutputStream& out, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.writeByte (static_cast<char> ((i * 7) & 0x7f));
}

struct WavFields
{
    int format = 1;
    int channels = 1;
    int rate = 44100;
    int bits = 16;
    int blockAlign = -1;     // -1: as channels and bits make it
    int bytesPerSecond = -1; // -1: as the rate and block make it
    int fmtLength = 16;
    juce::uint32 dataDeclared = 0xffffffff; // 0xffffffff: the payload's size
    int payload = 4096;
    bool dataFirst = false; // the data chunk before the format chunk
};

inline juce::MemoryBlock wavBytes (const WavFields& f)
{
    const int block = f.blockAlign >= 0 ? f.blockAlign : f.channels * f.bits / 8;
    juce::MemoryOutputStream fmt;
    fmt.writeShort (static_cast<short> (f.format));
    fmt.writeShort (static_cast<short> (f.channels));
    fmt.writeInt (f.rate);
    fmt.writeInt (f.bytesPerSecond >= 0 ? f.bytesPerSecond : f.rate * block);
    fmt.writeShort (static_cast<short> (block));
    fmt.writeShort (static_cast<short> (f.bits));
    while (static_cast<int> (fmt.getDataSize()) < f.fmtLength)
        fmt.writeByte (0);

    juce::MemoryOutputStream data;
    writePayload (data, f.payload);

    juce::MemoryOutputStream chunks;
    const auto writeFmt = [&]
    {
        chunks.write ("fmt ", 4);
        chunks.writeInt (f.fmtLength);
        chunks.write (fmt.getData(), static_cast<size_t> (f.fmtLength));
    };
    const auto writeData = [&]
    {
        chunks.write ("data", 4);
        chunks.writeInt (
            static_cast<int> (f.dataDeclared == 0xffffffff ? static_cast<juce::uint32> (f.payload) : f.dataDeclared));
        chunks.write (data.getData(), data.getDataSize());
    };
    if (f.dataFirst)
    {
        writeData();
        writeFmt();
    }
    else
    {
        writeFmt();
        writeData();
    }

    juce::MemoryOutputStream out;
    out.write ("RIFF", 4);
    out.writeInt (static_cast<int> (chunks.getDataSize() + 4));
    out.write ("WAVE", 4);
    out.write (chunks.getData(), chunks.getDataSize());
    return out.getMemoryBlock();
}

struct AiffFields
{
    int channels = 1;
    int frames = 2048;
    int bits = 16;
    int rate = 44100; // 0 writes a zero (no) rate
    int payload = 4096;
    bool soundFirst = false; // the sound chunk before the common chunk
};

inline juce::MemoryBlock aiffBytes (const AiffFields& f)
{
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian (static_cast<short> (f.channels));
    comm.writeIntBigEndian (f.frames);
    comm.writeShortBigEndian (static_cast<short> (f.bits));
    // The rate as an 80-bit extended float.
    if (f.rate > 0)
    {
        int exponent = 0;
        while ((static_cast<juce::uint32> (f.rate) >> (exponent + 1)) != 0)
            ++exponent;
        comm.writeShortBigEndian (static_cast<short> (16383 + exponent));
        comm.writeInt64BigEndian (static_cast<juce::int64> (static_cast<juce::uint64> (f.rate) << (63 - exponent)));
    }
    else
    {
        comm.writeRepeatedByte (0, 10);
    }

    juce::MemoryOutputStream chunks;
    const auto writeComm = [&]
    {
        chunks.write ("COMM", 4);
        chunks.writeIntBigEndian (18);
        chunks.write (comm.getData(), comm.getDataSize());
    };
    const auto writeSound = [&]
    {
        chunks.write ("SSND", 4);
        chunks.writeIntBigEndian (f.payload + 8);
        chunks.writeIntBigEndian (0);
        chunks.writeIntBigEndian (0);
        writePayload (chunks, f.payload);
    };
    if (f.soundFirst)
    {
        writeSound();
        writeComm();
    }
    else
    {
        writeComm();
        writeSound();
    }

    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian (static_cast<int> (chunks.getDataSize() + 4));
    out.write ("AIFF", 4);
    out.write (chunks.getData(), chunks.getDataSize());
    return out.getMemoryBlock();
}

// The checksum of an Ogg page (its own field counted as zero).
inline juce::uint32 oggChecksum (const juce::uint8* page, size_t size)
{
    juce::uint32 crc = 0;
    for (size_t i = 0; i < size; ++i)
    {
        const auto byte = (i >= 22 && i < 26) ? 0u : static_cast<juce::uint32> (page[i]);
        crc ^= byte << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
    }
    return crc;
}

// Makes the page that starts at the offset whole again after its bytes were changed.
inline void resealOggPage (juce::MemoryBlock& bytes, size_t offset)
{
    auto* page = static_cast<juce::uint8*> (bytes.getData()) + offset;
    const int segments = page[26];
    size_t size = 27 + static_cast<size_t> (segments);
    for (int s = 0; s < segments; ++s)
        size += page[27 + s];
    const auto crc = oggChecksum (page, size);
    for (int i = 0; i < 4; ++i)
        page[22 + i] = static_cast<juce::uint8> (crc >> (8 * i));
}

// An MP3 stream of frames (MPEG-1 layer III, 128 kbit/s, 44.1 kHz, joint stereo) whose
// bodies are the given byte, after what comes first.
inline juce::MemoryBlock mp3Frames (int count, const juce::MemoryBlock& first = {}, juce::uint8 body = 0)
{
    juce::MemoryOutputStream out;
    out.write (first.getData(), first.getSize());
    for (int i = 0; i < count; ++i)
    {
        const juce::uint8 header[] = {0xff, 0xfb, 0x90, 0x64};
        out.write (header, 4);
        out.writeRepeatedByte (body, 417 - 4);
    }
    return out.getMemoryBlock();
}
} // namespace test
