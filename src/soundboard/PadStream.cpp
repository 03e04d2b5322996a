#include "soundboard/PadStream.h"

#include <cmath>

void PadStream::allocate (int numChannels, int capacityFrames)
{
    capacity = juce::nextPowerOfTwo (juce::jmax (1, capacityFrames));
    mask = capacity - 1;
    ring.setSize (juce::jmax (1, numChannels), capacity);
}

std::size_t PadStream::getMemoryBytes() const noexcept
{
    return static_cast<std::size_t> (ring.getNumChannels()) * static_cast<std::size_t> (capacity) * sizeof (float);
}

//==============================================================================
void PadStream::restartAt (juce::int64 frame) noexcept
{
    if (frame == consumerRequest && consumerReleased == frame)
        return;

    consumerRequest = frame;
    consumerReleased = frame;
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
    if (consumerSerial == 0 || servedSerial.load (std::memory_order_acquire) != consumerSerial)
        return {};

    return {consumerReleased, written.load (std::memory_order_acquire)};
}

//==============================================================================
int PadStream::fill (juce::AudioFormatReader& reader, juce::int64 fileLength, juce::AudioBuffer<float>& scratch,
                     int maxFrames)
{
    const auto serial = requestSerial.load (std::memory_order_acquire);
    if (serial == 0)
        return 0;

    if (serial != servedSerial.load (std::memory_order_relaxed))
    {
        writePosition = requestedFrame.load (std::memory_order_acquire);
        written.store (writePosition, std::memory_order_release);
        servedSerial.store (serial, std::memory_order_release);
    }

    // A voice that ran ahead of the reader (it played silence meanwhile) is served from where it is now.
    const auto readFrom = released.load (std::memory_order_acquire);
    if (readFrom > writePosition)
        writePosition = readFrom;

    const auto end = juce::jmin (fileLength, readFrom + capacity);
    const int count = static_cast<int> (juce::jmin<juce::int64> (end - writePosition, maxFrames));
    if (count <= 0)
        return 0;

    const int channels = ring.getNumChannels();
    scratch.clear (0, count);
    reader.read (&scratch, 0, count, writePosition, true, channels > 1);

    for (int c = 0; c < channels; ++c)
    {
        const auto* src = scratch.getReadPointer (c);
        auto* dst = ring.getWritePointer (c);
        for (int i = 0; i < count; ++i)
        {
            // A damaged float file may hold NaN or infinities; they would poison the whole output.
            const float value = src[i];
            dst[static_cast<int> ((writePosition + i) & mask)] = std::isfinite (value) ? value : 0.0f;
        }
    }

    // A new request came in while reading: it starts over, and this read is not published.
    if (requestSerial.load (std::memory_order_acquire) != serial)
        return 0;

    writePosition += count;
    written.store (writePosition, std::memory_order_release);
    return count;
}

bool PadStream::wantsMore (juce::int64 fileLength) const noexcept
{
    const auto serial = requestSerial.load (std::memory_order_acquire);
    if (serial == 0)
        return false;
    if (serial != servedSerial.load (std::memory_order_relaxed))
        return true;

    const auto readFrom = released.load (std::memory_order_acquire);
    return juce::jmax (writePosition, readFrom) < juce::jmin (fileLength, readFrom + capacity);
}
