#pragma once

// Shared pieces of the fuzz targets: every target feeds the raw input to one reader and
// traps when a reader's promise is broken (a crash is reported by the sanitizer itself).

#include "core/JsonReader.h"

#include <cstddef>
#include <cstdint>

namespace fuzz
{
// Levels of arrays and objects: a scalar is 0, "[[1]]" is 2.
inline int depthOf (const juce::var& value)
{
    int inner = 0;
    if (const auto* array = value.getArray())
    {
        for (const auto& item : *array)
            inner = juce::jmax (inner, depthOf (item));
        return inner + 1;
    }
    if (auto* object = JsonReader::asObject (value))
    {
        for (const auto& property : object->getProperties())
            inner = juce::jmax (inner, depthOf (property.value));
        return inner + 1;
    }
    return 0;
}

// A high surrogate right before a low one: a pair the reader should have joined.
inline bool holdsSplitPair (const juce::String& text)
{
    juce::juce_wchar previous = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        if (previous >= 0xd800 && previous <= 0xdbff && c >= 0xdc00 && c <= 0xdfff)
            return true;
        previous = c;
    }
    return false;
}

inline bool holdsSplitPair (const juce::var& value)
{
    if (value.isString())
        return holdsSplitPair (value.toString());
    if (const auto* array = value.getArray())
    {
        for (const auto& item : *array)
            if (holdsSplitPair (item))
                return true;
        return false;
    }
    if (auto* object = JsonReader::asObject (value))
        for (const auto& property : object->getProperties())
            if (holdsSplitPair (property.name.toString()) || holdsSplitPair (property.value))
                return true;
    return false;
}

// The input as a per-user file's bytes through the shared reader. The depth limit must hold for
// what it accepts, surrogate pairs come out joined, a file that parses parses as plain JSON
// bytes too, and a file holding a NUL character is never blank.
inline juce::var parse (const uint8_t* data, size_t size)
{
    juce::var content;
    const auto state = JsonReader::parseFileBytes (data, size, content);
    if (state == JsonReader::FileState::parsed)
    {
        juce::var plain;
        if (depthOf (content) > JsonReader::maxDepth || holdsSplitPair (content) ||
            !JsonReader::parseBytes (data, size, plain))
            __builtin_trap();
    }
    // Zero bytes belong to UTF-16 (with its byte-order mark); anywhere else they are no text.
    const bool utf16 = size >= 2 && ((data[0] == 0xff && data[1] == 0xfe) || (data[0] == 0xfe && data[1] == 0xff));
    if (state == JsonReader::FileState::blank && !utf16)
        for (size_t i = 0; i < size; ++i)
            if (data[i] == 0)
                __builtin_trap();
    return content;
}

// Every element of an array, and the value itself, through a record reader.
template <typename FromVar>
void forEachElement (const juce::var& content, FromVar&& fromVar)
{
    fromVar (content);
    if (const auto* array = content.getArray())
        for (const auto& item : *array)
            fromVar (item);
}
} // namespace fuzz
