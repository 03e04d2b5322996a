#pragma once

#include <juce_core/juce_core.h>

// The one way JSON from outside is read: files, imported presets and the update reply.
// The framework's parser recurses once per level of nesting and has no limit, so a cheap
// scan refuses deep nesting (and numbers too long for its fixed-size accumulators) before
// it runs. The accessors below never dereference what a damaged file does not hold.
namespace JsonReader
{
// Deeper than any shape this program reads or writes (four levels at most), and far too
// shallow to exhaust a thread's stack.
inline constexpr int maxDepth = 16;
// A per-user file larger than this was not written by this program.
inline constexpr juce::int64 maxFileBytes = 4 * 1024 * 1024;

// True when the parser may be run on this text: nesting at most maxDepth, no integer part
// of more than 18 digits and no exponent of more than 9. The text is the framework's UTF-8 form.
bool isSafeToParse (const char* utf8, size_t numBytes) noexcept;

// A JSON object or array; a void var (and false) for anything unsafe, malformed or empty.
// An escaped surrogate pair ("\ud83c\udfb8") reads as its one character beyond the Basic
// Multilingual Plane, as the framework's writer means it.
bool parse (const juce::String& text, juce::var& result);
juce::var parse (const juce::String& text);

// A file's bytes as text and then as JSON; too large, undecodable or unparsable gives false.
bool parseBytes (const void* data, size_t numBytes, juce::var& result);

// What a file held.
enum class FileState
{
    missing,  // no file there, or an empty path
    blank,    // no bytes, or nothing but white space: nothing worth keeping
    unusable, // too large, not text (a NUL character included), not JSON, or not a regular file
              // (a directory, device, FIFO, socket or link loop)
    parsed
};

// A file through FileIO::readRegularFile: a link is followed, at most maxBytes + 1 bytes are read.
FileState readFile (const juce::File& file, juce::var& result, juce::int64 maxBytes = maxFileBytes);
// What a file's bytes hold, by the same rules.
FileState parseFileBytes (const void* data, size_t numBytes, juce::var& result);

// The object of a var, or null: an array is not an object here (the framework says it is).
juce::DynamicObject* asObject (const juce::var& value) noexcept;
bool isObject (const juce::var& value) noexcept;
bool hasKey (const juce::var& object, const juce::Identifier& key);
// A property of an object, or `fallback` when there is no object or no such key.
juce::var get (const juce::var& object, const juce::Identifier& key, const juce::var& fallback = {});

// A number as the framework converts it (numeric text gives its number, other text 0), except
// that text whose exponent has ten digits or more, which overflows the framework's number
// reader, gives whenUnreadable.
double toDouble (const juce::var& value, double whenUnreadable = 0.0) noexcept;
// A truth value as the framework converts it ("true", "yes" or a non-zero integer for text),
// without its signed overflow on text such as "-2147483648".
bool toBool (const juce::var& value) noexcept;
// A whole number. juce::var's own conversion of an out-of-range double is undefined, so
// the number saturates at the int range; NaN or infinity gives whenNotFinite.
int toInt (const juce::var& value, int whenNotFinite = 0) noexcept;
// A number as a float: beyond the float range it keeps the largest finite float of its
// sign; NaN gives whenNotFinite.
float toFloat (const juce::var& value, float whenNaN = 0.0f) noexcept;
bool isNumber (const juce::var& value) noexcept;
// A scalar (string, number, bool or null) has a text of its own; objects and arrays do not.
bool isScalar (const juce::var& value) noexcept;
// The text of a scalar; `fallback` for an object or array, whose text would be a memory address.
juce::String toText (const juce::var& value, const juce::String& fallback = {});
} // namespace JsonReader
