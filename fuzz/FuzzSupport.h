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

// The input as JSON through the shared reader; the depth limit must hold for what it accepts.
inline juce::var parse (const uint8_t* data, size_t size)
{
    juce::var content;
    if (JsonReader::parseBytes (data, size, content) && depthOf (content) > JsonReader::maxDepth)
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
