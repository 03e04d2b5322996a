/*
 * Implements the single-producer, single-consumer ring behind each voice's read-ahead. The
 * consumer posts a request, a frame plus a new serial, and moves its released mark forward; the
 * producer, on its next fill, takes up the newest serial, moves its write position to the
 * requested frame and publishes frames by advancing written. The consumer sees nothing until
 * servedSerial matches its own serial, so frames read for an older request never become readable.
 * The ring's length is a power of two, so a frame number maps to its slot with a mask.
 */
#include "soundboard/PadStream.h"

#include <cmath>

void PadStream::allocate (int numChannels, int capacityFrames)
{
    // Rounded up to a power of two so that frame & mask is the slot: 22050 frames become 32768
    // with mask 32767. A request of zero or less still gets one frame.
    capacity = juce::nextPowerOfTwo (juce::jmax (1, capacityFrames));
    mask = capacity - 1;
    ring.setSize (juce::jmax (1, numChannels), capacity);

    // Serial 0 means no request, so fill and wantsMore do nothing until restartAt is called;
    // consumerRequest of -1 makes that first restartAt take effect even for frame 0.
    requestSerial.store (0);
    requestedFrame.store (0);
    released.store (0);
    servedSerial.store (0);
    written.store (0);
    consumerSerial = 0;
    consumerRequest = -1;
    consumerReleased = 0;
    writePosition = 0;
    inputPosition = 0;
    resamplerFresh = false;
}

std::size_t PadStream::getMemoryBytes() const noexcept
{
    // Channels times slots times the size of a float; the ring is the only buffer counted.
    return static_cast<std::size_t> (ring.getNumChannels()) * static_cast<std::size_t> (capacity) * sizeof (float);
}

//==============================================================================
void PadStream::restartAt (juce::int64 frame) noexcept
{
    // With nothing released since the request, the frames already read for it are still wanted, so
    // no new serial is posted and the reader keeps its progress.
    if (frame == consumerRequest && consumerReleased == frame)
        return;

    consumerRequest = frame;
    consumerReleased = frame;
    // The frame and released mark are stored before the serial, with release order; the reader
    // loads the serial with acquire first, so once it sees the new serial it also sees the frame
    // that goes with it.
    released.store (frame, std::memory_order_release);
    requestedFrame.store (frame, std::memory_order_release);
    requestSerial.store (++consumerSerial, std::memory_order_release);
}

void PadStream::release (juce::int64 upToFrame) noexcept
{
    if (upToFrame <= consumerReleased)
        return;

    consumerReleased = upToFrame;
    released.store (upToFrame, std::memory_order_release);
}

PadStream::Window PadStream::getReadable() const noexcept
{
    // Until the reader has taken up this serial, written may still belong to an older request.
    // From is the consumer's own released mark, to is what the producer has published.
    if (consumerSerial == 0 || servedSerial.load (std::memory_order_acquire) != consumerSerial)
        return {};

    return {consumerReleased, written.load (std::memory_order_acquire)};
}

//==============================================================================
int PadStream::fill (const Feed& feed, int maxFrames)
{
    const auto serial = requestSerial.load (std::memory_order_acquire);
    if (serial == 0)
        return 0;

    if (serial != servedSerial.load (std::memory_order_relaxed))
    {
        // written is published equal to the new start, an empty window, before servedSerial, so a
        // consumer that sees the new serial sees that empty window and not the old request's end.
        writePosition = requestedFrame.load (std::memory_order_acquire);
        written.store (writePosition, std::memory_order_release);
        servedSerial.store (serial, std::memory_order_release);
        resamplerFresh = false;
    }

    // A voice that ran ahead of the reader (it played silence meanwhile) is served from where it is now.
    const auto readFrom = released.load (std::memory_order_acquire);
    if (readFrom > writePosition)
    {
        writePosition = readFrom;
        resamplerFresh = false;
    }

    // The ring holds at most capacity frames past the released mark; writing further would
    // overwrite slots the voice may still read. With capacity 32768 and released at 100000,
    // writing stops at 132768, or at the output's end if sooner.
    const auto end = juce::jmin (feed.outputLength, readFrom + capacity);
    const int count = static_cast<int> (juce::jmin<juce::int64> (end - writePosition, maxFrames));
    if (count <= 0)
        return 0;

    const int channels = ring.getNumChannels();
    const bool converting = feed.fileRate != feed.deviceRate;
    const auto readFile = [&] (juce::int64 from, int frames)
    {
        // Past the file's end there is silence (the resampler's filter reaches there).
        feed.input.clear (0, frames);
        // Frames of this read that lie inside the file, zero when from is at or past its end; only
        // these are read and level-held, the rest stay cleared.
        const auto inFile = static_cast<int> (juce::jlimit<juce::int64> (0, frames, feed.fileLength - from));
        if (inFile > 0)
            feed.reader.read (&feed.input, 0, inFile, from, true, channels > 1);
        for (int c = 0; c < channels; ++c)
            holdLevel (feed.input.getWritePointer (c), inFile, feed.maxLevel);
    };

    int added = count;
    if (!converting)
    {
        readFile (writePosition, count);
    }
    else
    {
        if (!resamplerFresh)
        {
            if (resampler.getFileRate() != feed.fileRate || resampler.getDeviceRate() != feed.deviceRate ||
                !resampler.isSetUp())
                if (!resampler.setUp (channels, feed.fileRate, feed.deviceRate))
                    return 0;
            // restart gives the file frame the resampler takes next for output frame
            // writePosition; later reads continue from inputPosition.
            inputPosition = resampler.restart (writePosition);
            resamplerFresh = true;
        }

        // As many file frames as give no more than the ring takes (at least one, whatever is
        // given beyond is dropped and the resampler starts again next time).
        const auto wanted = static_cast<juce::int64> (count - 2) * feed.fileRate / juce::jmax (1, feed.deviceRate);
        const int frames = static_cast<int> (juce::jlimit<juce::int64> (1, feed.input.getNumSamples(), wanted));
        readFile (inputPosition, frames);

        // The resampler takes two channels; for a mono ring both pointers name channel 0.
        const float* in[2] = {feed.input.getReadPointer (0), feed.input.getReadPointer (channels - 1)};
        float* out[2] = {feed.output.getWritePointer (0), feed.output.getWritePointer (channels - 1)};
        const int produced = resampler.process (in, frames, out, feed.output.getNumSamples());
        inputPosition += frames;
        if (produced > count)
            resamplerFresh = false;
        added = juce::jmin (produced, count);
        for (int c = 0; c < channels; ++c)
            holdLevel (feed.output.getWritePointer (c), added, feed.maxLevel);
    }

    const auto& src = converting ? feed.output : feed.input;
    for (int c = 0; c < channels; ++c)
    {
        const auto* from = src.getReadPointer (c);
        auto* dst = ring.getWritePointer (c);
        for (int i = 0; i < added; ++i)
            dst[static_cast<int> ((writePosition + i) & mask)] = from[i];
    }

    // A new request came in while reading: it starts over, and this read is not published.
    if (requestSerial.load (std::memory_order_acquire) != serial)
    {
        // The frames are in the ring but written is not advanced, so the consumer never sees them;
        // the next fill starts from the new request's frame.
        resamplerFresh = false;
        return 0;
    }

    writePosition += added;
    // Published after the ring writes with release order, so a consumer that acquires the new
    // written also sees its samples.
    written.store (writePosition, std::memory_order_release);
    return added;
}

bool PadStream::wantsMore (juce::int64 outputLength) const noexcept
{
    const auto serial = requestSerial.load (std::memory_order_acquire);
    if (serial == 0)
        return false;
    if (serial != servedSerial.load (std::memory_order_relaxed))
        return true;

    const auto readFrom = released.load (std::memory_order_acquire);
    // The same bound as fill: room remains while the further of writePosition and the released
    // mark is short of capacity past the released mark, or of the output's end. It reads the
    // producer's own writePosition, so it belongs to the reader thread.
    return juce::jmax (writePosition, readFrom) < juce::jmin (outputLength, readFrom + capacity);
}

void PadStream::holdLevel (float* samples, int numSamples, float maxLevel) noexcept
{
    for (int i = 0; i < numSamples; ++i)
    {
        const float value = samples[i];
        // A NaN fails both comparisons and becomes silence; infinities are no level either.
        samples[i] = std::isfinite (value) ? juce::jlimit (-maxLevel, maxLevel, value) : 0.0f;
    }
}
