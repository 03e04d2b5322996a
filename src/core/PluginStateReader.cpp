#include "core/PluginStateReader.h"

#include "core/JsonReader.h"
#include "core/TextDecoding.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace PluginStateReader
{
namespace
{
// Far more than the one element per parameter this plug-in writes; it also bounds the depth
// by itself, whatever the text.
constexpr int maxXmlElements = 4096;

bool isAscii (char c) noexcept
{
    return (static_cast<unsigned char> (c) & 0x80) == 0;
}

bool isXmlWhiteSpace (char c) noexcept
{
    return c == ' ' || (c >= 9 && c <= 13);
}

bool isIdentifierChar (char c) noexcept
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
           c == ':' || c == '.';
}

bool startsWithIgnoringCase (const char* text, size_t length, size_t at, const char* prefix) noexcept
{
    const auto prefixLength = std::strlen (prefix);
    if (length - at < prefixLength)
        return false;
    for (size_t k = 0; k < prefixLength; ++k)
        if (juce::CharacterFunctions::toLowerCase (static_cast<juce::juce_wchar> (text[at + k])) != prefix[k])
            return false;
    return true;
}

// Length of a character reference starting at '&' ("&amp;", "&#60;", "&#x3c;"), or 0 when
// it is anything else: the parser would look a name up in a document type or step over
// the end of the text.
size_t characterReferenceLength (const char* text, size_t length, size_t at) noexcept
{
    for (const auto* named : {"&amp;", "&quot;", "&apos;", "&lt;", "&gt;"})
        if (startsWithIgnoringCase (text, length, at, named))
            return std::strlen (named);

    size_t i = at + 1;
    if (i >= length || text[i] != '#')
        return 0;
    ++i;

    const bool hex = i < length && (text[i] == 'x' || text[i] == 'X');
    if (hex)
        ++i;

    const size_t firstDigit = i;
    uint32_t codePoint = 0;
    while (i < length && text[i] != ';')
    {
        const int digit = hex ? juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (text[i]))
                              : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0 || i - firstDigit >= 7)
            return 0;
        codePoint = codePoint * (hex ? 16u : 10u) + static_cast<uint32_t> (digit);
        ++i;
    }

    if (i >= length || i == firstDigit || codePoint == 0 || codePoint > 0x10ffff ||
        (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return i + 1 - at;
}

// Walks the text the way the framework's XmlDocument does (its header, white space and
// comment skipping, tags, quoted attribute values, close tags, CDATA and text), without
// building anything, and counts how deep its recursion would go.
class DepthProbe
{
public:
    DepthProbe (const char* t, size_t n) : text (t), length (n) {}

    bool isAcceptable()
    {
        if (!checkMarkup())
            return false;

        skipWhiteSpace (true);
        if (refused)
            return false;

        if (startsWith (position, "<?xml"))
        {
            const auto headerEnd = find (position, "?>");
            if (headerEnd == npos)
                return true; // a malformed header: nothing is parsed
            position = headerEnd + 2;
            skipWhiteSpace (true);
            if (refused)
                return false;
        }

        const auto root = readElementHead();
        if (refused)
            return false;
        if (root != Head::withChildren)
            return true;

        int depth = 1;
        while (depth > 0)
        {
            if (depth > maxXmlDepth)
                return false;

            switch (readChildren())
            {
            case Step::child:
                ++depth;
                break;
            case Step::end:
                --depth;
                break;
            case Step::refuse:
                return false;
            }
        }
        return true;
    }

private:
    static constexpr size_t npos = std::numeric_limits<size_t>::max();

    enum class Head
    {
        none,
        withoutChildren,
        withChildren
    };

    enum class Step
    {
        child, // a child element whose own children follow
        end,   // the current element ends
        refuse
    };

    char at (size_t i) const noexcept { return i < length ? text[i] : 0; }

    bool startsWith (size_t i, const char* prefix) const noexcept
    {
        const auto n = std::strlen (prefix);
        return i <= length && length - i >= n && std::memcmp (text + i, prefix, n) == 0;
    }

    size_t find (size_t from, const char* needle) const noexcept
    {
        const auto n = std::strlen (needle);
        for (size_t i = from; i + n <= length; ++i)
            if (std::memcmp (text + i, needle, n) == 0)
                return i;
        return npos;
    }

    // Declarations other than comments and CDATA (a document type can name files and
    // entities that expand into more elements) and unusual references are refused outright.
    bool checkMarkup() const noexcept
    {
        int elements = 0;
        for (size_t i = 0; i < length; ++i)
        {
            if (text[i] == '<')
            {
                if (++elements > maxXmlElements)
                    return false;
                if (at (i + 1) == '!' && !startsWith (i + 2, "--") && !startsWith (i + 2, "[CDATA["))
                    return false;
            }
            else if (text[i] == '&' && characterReferenceLength (text, length, i) == 0)
            {
                return false;
            }
        }
        return true;
    }

    // The parser's skipNextWhiteSpace: white space, comments and processing instructions.
    // Where it is followed by markup, anything but ASCII is refused: the parser would take
    // some Unicode spaces and letters as white space and names.
    void skipWhiteSpace (bool inMarkup)
    {
        for (;;)
        {
            while (position < length && isXmlWhiteSpace (text[position]))
                ++position;

            if (position >= length)
            {
                outOfData = true;
                return;
            }

            if (inMarkup && !isAscii (text[position]))
            {
                refused = true;
                return;
            }

            if (text[position] == '<')
            {
                if (startsWith (position + 1, "!--"))
                {
                    const auto close = find (position + 4, "-->");
                    if (close == npos)
                    {
                        outOfData = true;
                        return;
                    }
                    position = close + 3;
                    continue;
                }

                if (at (position + 1) == '?')
                {
                    const auto close = find (position + 2, "?>");
                    if (close == npos)
                    {
                        outOfData = true;
                        return;
                    }
                    position = close + 2;
                    continue;
                }
            }
            return;
        }
    }

    size_t endOfToken (size_t from) const noexcept
    {
        while (from < length && isIdentifierChar (text[from]))
            ++from;
        return from;
    }

    bool refuseIfNotAscii (size_t i)
    {
        if (i < length && !isAscii (text[i]))
            refused = true;
        return refused;
    }

    // The parser's readNextElement up to the point where it reads the children.
    Head readElementHead()
    {
        skipWhiteSpace (true);
        if (refused || outOfData || at (position) != '<')
            return Head::none;

        ++position;
        auto tokenEnd = endOfToken (position);
        if (tokenEnd == position)
        {
            skipWhiteSpace (true);
            if (refused)
                return Head::none;
            tokenEnd = endOfToken (position);
            if (tokenEnd == position)
            {
                refuseIfNotAscii (position);
                return Head::none;
            }
        }
        if (refuseIfNotAscii (tokenEnd))
            return Head::none;
        position = tokenEnd;

        for (;;)
        {
            skipWhiteSpace (true);
            if (refused)
                return Head::none;

            const char c = at (position);
            if (c == '/' && at (position + 1) == '>')
            {
                position += 2;
                return Head::withoutChildren;
            }

            if (c == '>')
            {
                ++position;
                return Head::withChildren;
            }

            if (!isIdentifierChar (c))
                return Head::withoutChildren; // an illegal character ends the element

            position = endOfToken (position);
            if (refuseIfNotAscii (position))
                return Head::none;
            skipWhiteSpace (true);
            if (refused)
                return Head::none;

            if (position >= length)
            {
                outOfData = true;
                return Head::withoutChildren;
            }

            if (text[position++] != '=')
                return Head::withoutChildren;

            skipWhiteSpace (true);
            if (refused)
                return Head::none;

            const char quote = at (position);
            if (quote != '"' && quote != '\'')
                return Head::withoutChildren;

            // References were checked and hold no quote, so the value ends at the next quote.
            const auto close = find (position + 1, quote == '"' ? "\"" : "'");
            if (close == npos)
            {
                position = length;
                outOfData = true;
                return Head::withoutChildren;
            }
            position = close + 1;
        }
    }

    // The parser's readChildElements, one child at a time.
    Step readChildren()
    {
        for (;;)
        {
            const auto beforeWhiteSpace = position;
            skipWhiteSpace (false);
            if (outOfData)
                return Step::end;

            if (text[position] == '<')
            {
                const char next = at (position + 1);
                if (next == '/')
                {
                    const auto close = find (position, ">");
                    if (close != npos)
                        position = close + 1;
                    return Step::end;
                }

                if (next == '!' && startsWith (position + 2, "[CDATA["))
                {
                    const auto close = find (position + 9, "]]>");
                    if (close == npos)
                    {
                        position = length;
                        outOfData = true;
                        continue;
                    }
                    position = close + 3;
                    continue;
                }

                switch (readElementHead())
                {
                case Head::none:
                    return refused ? Step::refuse : Step::end;
                case Head::withoutChildren:
                    continue;
                case Head::withChildren:
                    return Step::child;
                }
            }

            // A character block, from before the white space up to the next markup.
            position = beforeWhiteSpace;
            for (;;)
            {
                const char c = at (position);
                if (c == '<')
                {
                    if (startsWith (position + 1, "!--"))
                    {
                        const auto close = find (position + 4, "-->");
                        if (close == npos)
                        {
                            outOfData = true;
                            return Step::end;
                        }
                        position = close + 3;
                        continue;
                    }
                    break;
                }

                if (c == 0)
                {
                    outOfData = true;
                    return Step::end;
                }

                if (c == '&')
                    position += characterReferenceLength (text, length, position);
                else
                    ++position;
            }

            // A processing instruction followed by text sends the parser back to where it
            // started, for ever: the same place would be read again.
            if (position == beforeWhiteSpace)
                return Step::refuse;
        }
    }

    const char* text;
    size_t length;
    size_t position = 0;
    bool outOfData = false;
    bool refused = false;
};

} // namespace

bool isSafeXmlText (const char* text, size_t numBytes)
{
    if (text == nullptr || !TextDecoding::isValidUtf8 (text, numBytes))
        return false;

    // The parser stops at the first zero byte.
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, numBytes));
    const auto length = zero != nullptr ? static_cast<size_t> (zero - text) : numBytes;
    return DepthProbe (text, length).isAcceptable();
}

std::unique_ptr<juce::XmlElement> parseBinaryXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 8 || sizeInBytes > maxStateBytes)
        return nullptr;

    const auto* bytes = static_cast<const char*> (data);
    constexpr juce::uint32 magic = 0x21324356; // "VC2!"
    if (juce::ByteOrder::littleEndianInt (bytes) != magic)
        return nullptr;

    const auto storedLength = static_cast<int> (juce::ByteOrder::littleEndianInt (bytes + 4));
    if (storedLength <= 0)
        return nullptr;

    const auto textLength = static_cast<size_t> (juce::jmin (sizeInBytes - 8, storedLength));
    if (!isSafeXmlText (bytes + 8, textLength))
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (bytes + 8, static_cast<int> (textLength)));
}

juce::ValueTree readState (const void* data, int sizeInBytes, const juce::Identifier& type,
                           const std::function<float (const juce::String&)>& defaultValueOf)
{
    const auto xml = parseBinaryXml (data, sizeInBytes);
    if (xml == nullptr || !xml->hasTagName (type.toString()))
        return {};

    auto tree = juce::ValueTree::fromXml (*xml);
    if (!tree.isValid())
        return {};

    static const juce::Identifier idKey{"id"}, valueKey{"value"};
    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());

    for (auto child : tree)
    {
        if (!child.hasProperty (valueKey))
            continue;

        // The host sees the value as a float: NaN, infinity and anything beyond the float
        // range would reach it as NaN or infinity.
        const auto value =
            JsonReader::toDouble (child.getProperty (valueKey), std::numeric_limits<double>::quiet_NaN());
        if (!std::isfinite (value) || std::abs (value) > largest)
            child.setProperty (valueKey, defaultValueOf (child.getProperty (idKey).toString()), nullptr);
    }

    return tree;
}
} // namespace PluginStateReader
