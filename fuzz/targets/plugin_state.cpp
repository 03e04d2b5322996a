// The plug-in state a host hands back: the input as a whole blob, and its text wrapped in
// the binary form, so the XML checks are reached without guessing the header.
#include "FuzzSupport.h"
#include "core/PluginStateReader.h"

#include <cmath>
#include <limits>

namespace
{
int depthOf (const juce::XmlElement& element)
{
    int inner = 0;
    for (auto* child : element.getChildIterator())
        if (!child->isTextElement())
            inner = juce::jmax (inner, depthOf (*child));
    return inner + 1;
}

void read (const void* data, int size)
{
    if (const auto xml = PluginStateReader::parseBinaryXml (data, size))
        if (depthOf (*xml) > PluginStateReader::maxXmlDepth + 1)
            __builtin_trap();

    const auto tree =
        PluginStateReader::readState (data, size, "PARAMETERS", [] (const juce::String&) { return 0.5f; });
    for (const auto& child : tree)
        if (child.hasProperty ("value"))
        {
            const auto value = static_cast<float> (static_cast<double> (child.getProperty ("value")));
            if (!std::isfinite (value))
                __builtin_trap();
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    if (size > static_cast<size_t> (std::numeric_limits<int>::max() - 16))
        return 0;

    read (data, static_cast<int> (size));

    juce::MemoryBlock blob;
    blob.append ("VC2!", 4);
    const auto length = juce::ByteOrder::swapIfBigEndian (static_cast<juce::uint32> (size));
    blob.append (&length, 4);
    blob.append (data, size);
    blob.append ("", 1);
    read (blob.getData(), static_cast<int> (blob.getSize()));
    return 0;
}
