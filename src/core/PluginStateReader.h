#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>

namespace juce
{
class AudioProcessorValueTreeState;
}

// Reading a plug-in state handed back by a host: the framework's binary XML ("VC2!", a
// 32-bit length, the UTF-8 text). The framework's XML parser recurses once per level of
// nesting, follows document-type declarations and trusts its UTF-8, so the text is checked
// first; a state refused here leaves every parameter as it was.
namespace PluginStateReader
{
// The state this plug-in writes is a root with one element per parameter, a few kilobytes.
inline constexpr int maxStateBytes = 1024 * 1024;
inline constexpr int maxXmlDepth = 8;
// The type of the parameters' tree, and so the root of every state this plug-in writes.
inline constexpr const char* stateType = "PARAMETERS";

// True when the framework's parser may be run on this XML text: valid UTF-8, no
// document-type or other declarations, only the five named and numeric character
// references, plain ASCII inside tags, and elements nested at most maxXmlDepth deep
// (counted the way that parser walks the text).
bool isSafeXmlText (const char* text, size_t numBytes);

// The root element of a binary state, or null when the blob is not that form, is too
// large, or its text is unsafe or not well-formed.
std::unique_ptr<juce::XmlElement> parseBinaryXml (const void* data, int sizeInBytes);

// The tree of a state whose root has the given type, every "value" that is not a finite
// float replaced by defaultValueOf (its "id"); an invalid tree for anything refused.
juce::ValueTree readState (const void* data, int sizeInBytes, const juce::Identifier& type,
                           const std::function<float (const juce::String& id)>& defaultValueOf);

// Replaces the parameters' state with a state the host restores; a refused state keeps the
// current one. Safe from any thread, also beside another restore or a copy of the state: the
// tree is touched only under its own lock.
void restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes);
} // namespace PluginStateReader
