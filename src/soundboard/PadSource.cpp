#include "soundboard/PadSource.h"

#include <cmath>

#include "core/FileIO.h"
#include "soundboard/PadResampler.h"

namespace
{
// One read of the reader thread: small enough that no other pad waits long for its turn.
constexpr int readChunkFrames = 8192;
// The head is decoded in reads of this size, so a load that is no longer wanted stops soon.
constexpr int headChunkFrames = 16384;

int usableRate (double rate) noexcept
{
    return std::isfinite (rate) && rate >= 1000.0 && rate <= 768000.0 ? juce::roundToInt (rate) : 0;
}
} // namespace

std::unique_ptr<PadSource> PadSource::open (juce::AudioFormatManager& formats, const juce::File& file,
                                            double deviceRate, const std::atomic<bool>* cancelled)
{
    // A FIFO or device would block the open or never end.
    if (!FileIO::isRegularFile (file))
        return nullptr;

    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (file));
    if (reader == nullptr)
        return nullptr;

    const int rate = usableRate (reader->sampleRate);
    const auto frames = reader->lengthInSamples;

    // Headers are not to be trusted: a corrupt file may claim any rate, length or frame, and
    // some the framework's readers would read forever.
    if (rate == 0 || usableRate (deviceRate) == 0 || reader->numChannels < 1 || reader->numChannels > maxChannels ||
        reader->bitsPerSample < minBitsPerSample || reader->bitsPerSample > maxBitsPerSample || frames <= 0 ||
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
        for (int done = 0; done < headFrames; done += headChunkFrames)
        {
            if (cancelled != nullptr && cancelled->load())
                return nullptr;
            const int count = juce::jmin (headChunkFrames, headFrames - done);
            if (!reader->read (&source->head, done, count, done, true, channels > 1))
                return nullptr;
        }
        for (int c = 0; c < channels; ++c)
            PadStream::holdLevel (source->head.getWritePointer (c), headFrames, maxLevel);

        source->fileRate = rate;
        source->fileLength = frames;
        if (headFrames < frames)
            source->reader = std::move (reader);

        if (!source->setDeviceRate (deviceRate))
            return nullptr;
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

bool PadSource::setDeviceRate (double newDeviceRate)
{
    const int rate = usableRate (newDeviceRate);
    if (rate == 0)
        return false;

    const std::lock_guard<std::mutex> filling (fillLock);
    if (rate == deviceRate && length > 0)
        return true;

    deviceRate = rate;
    try
    {
        length = PadResampler::outputLength (fileLength, fileRate, deviceRate);
        if (!convertHead())
        {
            length = 0;
            return false;
        }
        if (isStreamed())
            allocateStreams();
        return true;
    }
    catch (const std::bad_alloc&)
    {
        length = 0;
        deviceHead.setSize (0, 0);
        return false;
    }
}

bool PadSource::convertHead()
{
    if (fileRate == deviceRate)
    {
        deviceHead.setSize (0, 0);
        return true;
    }

    const int channels = head.getNumChannels();
    const int headFrames = head.getNumSamples();
    PadResampler resampler;
    if (!resampler.setUp (channels, fileRate, deviceRate))
        return false;
    resampler.restart (0);

    // A file that is all in memory is resampled to its end (the filter runs on into silence);
    // of a streamed one, the frames whose filter lies inside the head, the stream takes the rest.
    const auto wanted = isStreamed()
                            ? static_cast<juce::int64> (PadResampler::maxOutputsFor (headFrames, fileRate, deviceRate))
                            : length;
    constexpr int silenceFrames = 4096;
    deviceHead.setSize (channels,
                        static_cast<int> (wanted) + PadResampler::maxOutputsFor (silenceFrames, fileRate, deviceRate));

    const float* in[2] = {head.getReadPointer (0), head.getReadPointer (channels - 1)};
    float* out[2] = {deviceHead.getWritePointer (0), deviceHead.getWritePointer (channels - 1)};
    auto produced = static_cast<juce::int64> (resampler.process (in, headFrames, out, deviceHead.getNumSamples()));

    if (!isStreamed())
    {
        juce::AudioBuffer<float> silence (channels, silenceFrames);
        silence.clear();
        const float* zeros[2] = {silence.getReadPointer (0), silence.getReadPointer (channels - 1)};
        while (produced < wanted)
        {
            float* at[2] = {out[0] + produced, out[1] + produced};
            const int given =
                resampler.process (zeros, silenceFrames, at, deviceHead.getNumSamples() - static_cast<int> (produced));
            if (given <= 0)
                break;
            produced += given;
        }
    }

    const auto kept = static_cast<int> (juce::jmin (produced, wanted));
    deviceHead.setSize (channels, kept, true, false, false);
    for (int c = 0; c < channels; ++c)
        PadStream::holdLevel (deviceHead.getWritePointer (c), kept, maxLevel);
    return true;
}

void PadSource::allocateStreams()
{
    const int channels = head.getNumChannels();
    const auto readAhead = static_cast<int> (std::ceil (deviceRate * readAheadSeconds));
    for (auto& stream : streams)
        stream.allocate (channels, juce::jmax (readAhead, 2 * readChunkFrames));
    input.setSize (channels, readChunkFrames);
    output.setSize (channels,
                    fileRate == deviceRate ? 0 : PadResampler::maxOutputsFor (readChunkFrames, fileRate, deviceRate));
    streams[0].restartAt (getHeadLength());
}

std::size_t PadSource::getMemoryBytes() const noexcept
{
    const auto bufferBytes = [] (const juce::AudioBuffer<float>& buffer)
    {
        return static_cast<std::size_t> (buffer.getNumChannels()) * static_cast<std::size_t> (buffer.getNumSamples()) *
               sizeof (float);
    };
    auto bytes = bufferBytes (head) + bufferBytes (deviceHead) + bufferBytes (input) + bufferBytes (output);
    for (const auto& stream : streams)
        bytes += stream.getMemoryBytes();
    return bytes;
}

bool PadSource::readAhead()
{
    if (!isStreamed())
        return false;

    const std::lock_guard<std::mutex> filling (fillLock);
    const PadStream::Feed feed{*reader, fileLength, length, fileRate, deviceRate, maxLevel, input, output};
    bool more = false;
    for (auto& stream : streams)
    {
        stream.fill (feed, readChunkFrames);
        more = more || stream.wantsMore (length);
    }
    return more;
}

int PadSource::useTimeSlice()
{
    // Full streams are looked at again a little later: what a voice plays meanwhile is a small
    // part of its read-ahead, and one that restarts plays its first second from memory.
    return readAhead() ? 0 : 50;
}
