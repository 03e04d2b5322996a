/*
 * Puts a guard in front of the framework's JSON parser and reads values out of what it returns.
 * First, isSafeToParse makes one pass over the text, tracking quotes and bracket depth, and
 * refuses input that the parser could recurse too deeply on or overflow its number accumulators
 * on. Next, joinSurrogatePairs rewrites escaped surrogate pairs into their characters, and only
 * then does juce::JSON::parse run; an object or array is the only result kept. The file entry
 * points go through FileIO::readRegularFile and then strict decoding before reaching the same
 * parse. The converters clamp or replace values whose framework conversion would overflow or
 * misread a damaged document.
 */
#include "core/JsonReader.h"

#include "core/FileIO.h"
#include "core/TextDecoding.h"

#include <cmath>
#include <limits>

namespace JsonReader
{
namespace
{
bool isDigit (char c) noexcept
{
    return c >= '0' && c <= '9';
}

// Says which part of a number a run of digits belongs to, judged only from the one or two
// characters just before the run.
enum class DigitRun
{
    integerPart,
    fraction,
    exponent
};

// Example: in "1.5e+123" the run "123" starts at index 5, with '+' before it and 'e' two back, so
// it is an exponent; "5" follows '.', so it is a fraction. A run at index 0, or after any other
// character, counts as an integer part.
DigitRun kindOfRun (const char* text, size_t i) noexcept
{
    if (i == 0)
        return DigitRun::integerPart;
    const char before = text[i - 1];
    if (before == '.')
        return DigitRun::fraction;
    if (before == 'e' || before == 'E')
        return DigitRun::exponent;
    if ((before == '+' || before == '-') && i >= 2 && (text[i - 2] == 'e' || text[i - 2] == 'E'))
        return DigitRun::exponent;
    return DigitRun::integerPart;
}
} // namespace

bool isSafeToParse (const char* text, size_t numBytes) noexcept
{
    // The parser's strings open with either quote and end at the same one; a backslash
    // takes the next character with it. Brackets anywhere else open and close levels.
    int depth = 0;
    // Holds the quote character of the string being skipped, or 0 when the scan is outside any
    // string.
    char quote = 0;

    for (size_t i = 0; i < numBytes; ++i)
    {
        const char c = text[i];
        // The scan ends at the first NUL, just as a null-terminated text ends there.
        if (c == 0)
            break;

        // Inside a string, brackets and digits never touch the depth or the number checks. The ++i
        // after a backslash skips the escaped character, so an escaped quote does not close the
        // string.
        if (quote != 0)
        {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
            continue;
        }

        switch (c)
        {
        case '"':
        case '\'':
            quote = c;
            break;
        case '[':
        case '{':
            // Example: with maxDepth at 16, the seventeenth nested opening bracket raises depth to
            // 17 and refuses the text.
            if (++depth > maxDepth)
                return false;
            break;
        case ']':
        case '}':
            // The parser stops at an unmatched close; whatever follows is never read.
            if (--depth < 0)
                return true;
            break;
        case '-':
        {
            // The parser takes the first character after a minus (and any white space)
            // as a digit, whatever it is, even a quote: only a digit may follow here.
            size_t next = i + 1;
            // White space here means a space or the control characters 9 to 13. A minus at the
            // very end of the text is refused as well.
            while (next < numBytes && (text[next] == ' ' || (text[next] >= 9 && text[next] <= 13)))
                ++next;
            if (next >= numBytes || !isDigit (text[next]))
                return false;
            break;
        }
        default:
            if (isDigit (c))
            {
                // The parser gathers a number's integer part in 64 bits and its exponent in
                // 32 bits, without checking for overflow.
                const auto kind = kindOfRun (text, i);
                // run measures the whole digit run, leading zeros included; i then jumps to the
                // run's last digit, and the loop's ++i resumes after it. Example: a 19-digit
                // integer part is refused, as is an exponent of 10 digits, while a fraction of any
                // length passes.
                size_t run = 0;
                while (i + run < numBytes && isDigit (text[i + run]))
                    ++run;
                if ((kind == DigitRun::integerPart && run > 18) || (kind == DigitRun::exponent && run > 9))
                    return false;
                i += run - 1;
            }
            break;
        }
    }

    // This point is reached at the end of the bytes or at a NUL, even with brackets still open; an
    // unclosed document is left for the parser to reject.
    return true;
}

namespace
{
int hexValue (char c) noexcept
{
    // The byte is widened through unsigned char, so a UTF-8 lead byte never becomes a negative
    // code point; a character that is not a hex digit yields a negative value.
    return juce::CharacterFunctions::getHexDigitValue (static_cast<juce::juce_wchar> (static_cast<unsigned char> (c)));
}

// The code unit of "\uXXXX" at text[i], or -1.
int escapedUnit (const char* text, size_t numBytes, size_t i) noexcept
{
    // The length test comes first, so the reads up to text[i + 5] stay inside the text. Callers
    // pass i no greater than numBytes (the second call happens only after a full first escape), so
    // the subtraction cannot wrap.
    if (numBytes - i < 6 || text[i] != '\\' || text[i + 1] != 'u')
        return -1;
    int unit = 0;
    for (size_t k = 2; k < 6; ++k)
    {
        const int digit = hexValue (text[i + k]);
        if (digit < 0)
            return -1;
        unit = (unit << 4) | digit;
    }
    return unit;
}

// The framework's parser reads each "\uXXXX" on its own, so a character beyond the Basic
// Multilingual Plane, which JSON writers (the framework's included) escape as a surrogate
// pair, would come out as two lone surrogates. Each pair inside a string becomes its
// character; everything else stays as it is.
juce::String joinSurrogatePairs (const juce::String& text)
{
    const auto* utf8 = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();
    juce::MemoryOutputStream joined;
    size_t copiedUpTo = 0;
    char quote = 0;

    for (size_t i = 0; i < numBytes; ++i)
    {
        const char c = utf8[i];
        // Outside a string, only an opening quote matters, so anything between values is copied
        // unchanged.
        if (quote == 0)
        {
            if (c == '"' || c == '\'')
                quote = c;
            continue;
        }
        if (c == quote)
        {
            quote = 0;
            continue;
        }
        if (c != '\\')
            continue;

        // A pair needs a high unit in D800 to DBFF immediately followed by a low unit in DC00 to
        // DFFF. A lone or reversed surrogate, or any other escape, fails this test and is left for
        // the parser as written.
        const int high = escapedUnit (utf8, numBytes, i);
        const int low = high >= 0xd800 && high <= 0xdbff ? escapedUnit (utf8, numBytes, i + 6) : -1;
        if (low < 0xdc00 || low > 0xdfff)
        {
            ++i; // an escape takes the next character with it
            continue;
        }

        const auto character = static_cast<juce::juce_wchar> (0x10000 + ((high - 0xd800) << 10) + (low - 0xdc00));
        // The text before the pair is copied, the joined character is written as UTF-8, and i
        // moves to the pair's last byte (twelve bytes in all), so copiedUpTo starts right after
        // the pair.
        joined.write (utf8 + copiedUpTo, i - copiedUpTo);
        joined.appendUTF8Char (character);
        i += 11;
        copiedUpTo = i + 1;
    }

    // copiedUpTo stays 0 only when no pair was joined, because any join sets it to at least 12; in
    // that case the text is returned as it came.
    if (copiedUpTo == 0)
        return text;
    joined.write (utf8 + copiedUpTo, numBytes - copiedUpTo);
    return joined.toUTF8();
}
} // namespace

// result is cleared first, so every failure leaves it void. The safety scan runs on the text
// before joining, since joining only rewrites escapes inside strings and leaves brackets and
// digits untouched. A bare number, string or boolean at the top level fails.
bool parse (const juce::String& text, juce::var& result)
{
    result = juce::var();
    const auto* utf8 = text.toRawUTF8();
    const auto numBytes = text.getNumBytesAsUTF8();
    if (!isSafeToParse (utf8, numBytes))
        return false;

    juce::var parsed;
    if (juce::JSON::parse (joinSurrogatePairs (text), parsed).failed() || !(parsed.isArray() || isObject (parsed)))
        return false;

    result = std::move (parsed);
    return true;
}

// The success flag is dropped here; the void var that every failure leaves is the only sign of
// one.
juce::var parse (const juce::String& text)
{
    juce::var result;
    parse (text, result);
    return result;
}

bool parseBytes (const void* data, size_t numBytes, juce::var& result)
{
    result = juce::var();
    juce::String text;
    // The && short-circuits, so the parser never runs on bytes that did not decode.
    return TextDecoding::decode (data, numBytes, text) && parse (text, result);
}

// There are three outcomes. Bytes that do not decode whole are unusable. Text that is empty once
// trimmed is blank, never unusable. Anything else is parsed or unusable by parse's rules.
FileState parseFileBytes (const void* data, size_t numBytes, juce::var& result)
{
    result = juce::var();
    juce::String text;
    if (!TextDecoding::decodeWhole (data, numBytes, text))
        return FileState::unusable;

    if (text.trim().isEmpty())
        return FileState::blank;

    return parse (text, result) ? FileState::parsed : FileState::unusable;
}

FileState readFile (const juce::File& file, juce::var& result, juce::int64 maxBytes)
{
    result = juce::var();
    juce::MemoryBlock bytes;
    // Only a successful read reaches the parser. Not regular, above maxBytes and unreadable all
    // become unusable, and only missing stays distinct.
    switch (FileIO::readRegularFile (file, maxBytes, bytes))
    {
    case FileIO::ReadResult::missing:
        return FileState::missing;
    case FileIO::ReadResult::read:
        return parseFileBytes (bytes.getData(), bytes.getSize(), result);
    case FileIO::ReadResult::notRegular:
    case FileIO::ReadResult::tooLarge:
    case FileIO::ReadResult::failed:
        break;
    }
    return FileState::unusable;
}

juce::DynamicObject* asObject (const juce::var& value) noexcept
{
    // Arrays are ruled out before getDynamicObject is called, so a caller reading properties never
    // mistakes an array for an object.
    return value.isArray() ? nullptr : value.getDynamicObject();
}

bool isObject (const juce::var& value) noexcept
{
    return asObject (value) != nullptr;
}

bool hasKey (const juce::var& object, const juce::Identifier& key)
{
    const auto* dynamic = asObject (object);
    return dynamic != nullptr && dynamic->hasProperty (key);
}

juce::var get (const juce::var& object, const juce::Identifier& key, const juce::var& fallback)
{
    const auto* dynamic = asObject (object);
    // Example: an array, a string or a void var gives fallback, and so does an object without the
    // key; a key that is present with a void value gives that void, not fallback.
    return dynamic != nullptr && dynamic->hasProperty (key) ? dynamic->getProperty (key) : fallback;
}

namespace
{
// Counts the digits after each 'e' or 'E', letting one sign through directly after the letter; any
// other character ends the exponent. Example: "1e0000000001" reaches ten exponent digits and gives
// true, while "1e+99" stops at two.
bool hasOverlongExponent (const juce::String& number) noexcept
{
    int run = 0;
    bool inExponent = false;
    for (auto p = number.getCharPointer(); !p.isEmpty(); ++p)
    {
        const auto c = *p;
        if (c == 'e' || c == 'E')
        {
            inExponent = true;
            run = 0;
        }
        else if (inExponent && c >= '0' && c <= '9')
        {
            if (++run > 9)
                return true;
        }
        else if (!(inExponent && run == 0 && (c == '+' || c == '-')))
        {
            inExponent = false;
        }
    }
    return false;
}
} // namespace

double toDouble (const juce::var& value, double whenUnreadable) noexcept
{
    // Only strings are checked, because a numeric var already holds its value.
    if (value.isString() && hasOverlongExponent (value.toString()))
        return whenUnreadable;
    return static_cast<double> (value);
}

bool toBool (const juce::var& value) noexcept
{
    if (!value.isString())
        return static_cast<bool> (value);

    const auto text = value.toString().trim();
    if (text.equalsIgnoreCase ("true") || text.equalsIgnoreCase ("yes"))
        return true;

    // The framework's reading: an optional minus, then the digits up to the first other character.
    auto p = text.getCharPointer();
    // Example: "-0012" reaches '1' and gives true, while "-000" and "abc" give false. Digits after
    // the first non-digit are never read, so "0x1" is false.
    if (*p == '-')
        ++p;
    for (; *p >= '0' && *p <= '9'; ++p)
        if (*p != '0')
            return true;
    return false;
}

int toInt (const juce::var& value, int whenNotFinite) noexcept
{
    if (value.isInt() || value.isBool())
        return static_cast<int> (value);

    const auto number = toDouble (value, std::numeric_limits<double>::quiet_NaN());
    if (!std::isfinite (number))
        return whenNotFinite;
    // Example: 3e9 saturates to 2147483647 and -1e12 to -2147483648; inside the range, the cast
    // truncates the fraction toward zero.
    return static_cast<int> (juce::jlimit (static_cast<double> (std::numeric_limits<int>::min()),
                                           static_cast<double> (std::numeric_limits<int>::max()), number));
}

float toFloat (const juce::var& value, float whenNaN) noexcept
{
    // Only NaN takes whenNaN; infinity is clamped to the largest finite float of its sign, and
    // text with an overlong exponent reads as NaN.
    const auto number = toDouble (value, std::numeric_limits<double>::quiet_NaN());
    if (std::isnan (number))
        return whenNaN;

    constexpr auto largest = static_cast<double> (std::numeric_limits<float>::max());
    return static_cast<float> (juce::jlimit (-largest, largest, number));
}

bool isNumber (const juce::var& value) noexcept
{
    return value.isInt() || value.isInt64() || value.isDouble();
}

bool isScalar (const juce::var& value) noexcept
{
    // A void var counts as a scalar here, since it is none of these four kinds.
    return !(value.isObject() || value.isArray() || value.isBinaryData() || value.isMethod());
}

juce::String toText (const juce::var& value, const juce::String& fallback)
{
    return isScalar (value) ? value.toString() : fallback;
}
} // namespace JsonReader
