#pragma once

#include <juce_core/juce_core.h>

// Turning raw bytes from files, states and replies into text. The framework's UTF-8
// decoding trusts its input: a broken multi-byte sequence makes it step past the end of
// the data. Everything read from outside is checked here first.
namespace TextDecoding
{
// Well-formed UTF-8: no stray continuation bytes, no truncated sequences, nothing above U+10FFFF.
bool isValidUtf8 (const char* data, size_t numBytes) noexcept;

// The text of a file's or reply's bytes: UTF-16 with its byte-order mark, otherwise UTF-8
// (a byte-order mark is skipped). False, and an empty text, when the bytes are not valid.
bool decode (const void* data, size_t numBytes, juce::String& text);

// As decode, but also false when the bytes hold a NUL character, where the text would end
// unnoticed, or UTF-16 ends in half a code unit: a torn block of zeros, or UTF-16 without its
// byte-order mark, is not text.
bool decodeWhole (const void* data, size_t numBytes, juce::String& text);
} // namespace TextDecoding
