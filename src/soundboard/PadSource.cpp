#include "soundboard/PadSource.h"

#include <cmath>

#include "core/FileIO.h"

namespace
{
// One read of the reader thread: small enough that no other pad waits long for its turn.
constexpr int readChunkFrames = 8192;
} // namespace

std::unique_ptr<PadSource> PadSource::open (juce::AudioFormatManager& formats, const juce::File& file)
{
    // A FIFO or device would block the open or never end.
    if (!FileIO::isRegularFile (file))
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return nullptr;

    const double rate = reader->sampleRate;
    const auto frames = reader->lengthInSamples;

    // Headers are not to be trusted: a corrupt file may claim any rate or length.
    if (!std::isfinite (rate) || rate < 1000.0 || rate > 768000.0 || reader->numChannels < 1 || frames <= 0 ||
        static_cast<double> (frames) > maxFileSeconds * rate)
        return nullptr;

    try
    {
        std::unique_ptr<PadSource> source (new PadSource());
        const int channels = juce::jmin (2, static_cast<int> (reader->numChannels));
        const auto headFrames = static_cast<int> (
            juce::jmin<juce::int64> (frames, static_cast<juce::int64> (std::ceil (rate * headSeconds))));

        source->head.setSize (channels, headFrames);
        source->head.clear();
        if (!reader->read (&source->head, 0, headFrames, 0, true, channels > 1))
            return nullptr;

        // A damaged float file may hold NaN or infinities; they would poison the whole output.
        for (int c = 0; c < channels; ++c)
        {
            auto* samples = source->head.getWritePointer (c);
            for (int i = 0; i < headFrames; ++i)
                if (!std::isfinite (samples[i]))
                    samples[i] = 0.0f;
        }

        source->fileRate = rate;
        source->length = frames;

        if (source->isStreamed())
        {
            const auto readAhead = static_cast<int> (std::ceil (rate * readAheadSeconds));
            for (auto& stream : source->streams)
                stream.allocate (channels, juce::jmax (readAhead, 2 * readChunkFrames));
            source->scratch.setSize (channels, readChunkFrames);
            source->streams[0].restartAt (source->getHeadLength());
            source->reader = std::move (reader);
        }
        return source;
    }
    catch (const std::bad_alloc&)
    {
        return nullptr;
    }
}

PadSource::~PadSource()
{
    if (readerThread != nullptr)
        readerThread->removeTimeSliceClient (this);
}

void PadSource::attachTo (juce::TimeSliceThread& thread)
{
    if (!isStreamed() || readerThread != nullptr)
        return;

    readerThread = &thread;
    thread.addTimeSliceClient (this);
}

std::size_t PadSource::getMemoryBytes() const noexcept
{
    auto bytes = static_cast<std::size_t> (head.getNumChannels()) * static_cast<std::size_t> (head.getNumSamples()) *
                     sizeof (float) +
                 static_cast<std::size_t> (deviceHead.getNumChannels()) *
                     static_cast<std::size_t> (deviceHead.getNumSamples()) * sizeof (float);
    for (const auto& stream : streams)
        bytes += stream.getMemoryBytes();
    return bytes + static_cast<std::size_t> (scratch.getNumChannels()) *
                       static_cast<std::size_t> (scratch.getNumSamples()) * sizeof (float);
}

int PadSource::useTimeSlice()
{
    bool more = false;
    for (auto& stream : streams)
    {
        stream.fill (*reader, length, scratch, readChunkFrames);
        more = more || stream.wantsMore (length);
    }

    // Full streams are looked at again a little later: what a voice plays meanwhile is a small
    // part of its read-ahead, and one that restarts plays its first second from memory.
    return more ? 0 : 50;
}
