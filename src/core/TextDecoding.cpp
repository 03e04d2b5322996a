/*
 * Checks raw bytes and turns them into a juce::String. isValidUtf8 walks each multi-byte sequence
 * and rejects bad lead or continuation bytes, overlong forms, surrogates and values past U+10FFFF.
 * decode takes UTF-16 when a byte-order mark is present. Otherwise it strips any UTF-8 mark and
 * validates the rest before fromUTF8 sees it. decodeWhole builds on decode and also refuses
 * odd-length UTF-16 and any zero byte or code unit, clearing the text.
 */
#include "core/TextDecoding.h"

namespace TextDecoding
{
bool isValidUtf8 (const char* data, size_t numBytes) noexcept
{
    const auto* bytes = reinterpret_cast<const unsigned char*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = bytes[i];
        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t extra = 0;
        uint32_t codePoint = 0;
        if ((lead & 0xe0) == 0xc0)
        {
            extra = 1;
            codePoint = lead & 0x1fu;
        }
        else if ((lead & 0xf0) == 0xe0)
        {
            extra = 2;
            codePoint = lead & 0x0fu;
        }
        else if ((lead & 0xf8) == 0xf0)
        {
            extra = 3;
            codePoint = lead & 0x07u;
        }
        else
        {
            return false;
        }

        // The bytes left here include the lead byte, so more than extra must remain: a lead 0xe2
        // with only one byte after it (2 left, extra 2) fails before anything past the end is
        // read.
        if (numBytes - i <= extra)
            return false;

        for (size_t k = 1; k <= extra; ++k)
        {
            const auto next = bytes[i + k];
            if ((next & 0xc0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        // Overlong forms are caught here: 0xc0 0x80 decodes to 0 with extra 1, below the 0x80 that
        // a two-byte sequence must reach.
        static constexpr uint32_t smallestOf[] = {0, 0x80, 0x800, 0x10000};
        if (codePoint < smallestOf[extra] || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += extra + 1;
    }

    return true;
}

namespace
{
bool startsWithUtf16ByteOrderMark (const unsigned char* bytes, size_t numBytes) noexcept
{
    return numBytes >= 2 && ((bytes[0] == 0xff && bytes[1] == 0xfe) || (bytes[0] == 0xfe && bytes[1] == 0xff));
}
} // namespace

bool decode (const void* data, size_t numBytes, juce::String& text)
{
    text = {};
    if (numBytes == 0)
        return true;
    // Both framework calls below take an int length, so anything larger is refused rather than
    // truncated.
    if (data == nullptr || numBytes > static_cast<size_t> (std::numeric_limits<int>::max()))
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    const bool utf16 = startsWithUtf16ByteOrderMark (bytes, numBytes);
    if (utf16)
    {
        // The framework reads UTF-16 unit by unit and never steps past the end.
        text = juce::String::createStringFromData (data, static_cast<int> (numBytes));
        return true;
    }

    auto* start = reinterpret_cast<const char*> (bytes);
    if (numBytes >= 3 && bytes[0] == 0xef && bytes[1] == 0xbb && bytes[2] == 0xbf)
    {
        start += 3;
        numBytes -= 3;
    }

    if (!isValidUtf8 (start, numBytes))
        return false;

    text = juce::String::fromUTF8 (start, static_cast<int> (numBytes));
    return true;
}

bool decodeWhole (const void* data, size_t numBytes, juce::String& text)
{
    if (!decode (data, numBytes, text))
        return false;

    const auto* bytes = static_cast<const unsigned char*> (data);
    // With zero bytes decode succeeds even for null data, and then neither this test nor the loop
    // reads anything.
    const bool utf16 = startsWithUtf16ByteOrderMark (bytes, numBytes);
    // A half code unit at the end of UTF-16 is a torn file as well.
    if (utf16 && numBytes % 2 != 0)
    {
        text = {};
        return false;
    }

    const size_t step = utf16 ? 2 : 1;
    // UTF-16 starts past its mark and tests whole code units; the odd-length case is already
    // refused, so i + 1 stays inside the data.
    for (size_t i = utf16 ? 2 : 0; i + step <= numBytes; i += step)
    {
        if (bytes[i] == 0 && (!utf16 || bytes[i + 1] == 0))
        {
            text = {};
            return false;
        }
    }
    return true;
}
} // namespace TextDecoding
