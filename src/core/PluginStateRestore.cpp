#include "core/PluginStateReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace PluginStateReader
{
void restore (juce::AudioProcessorValueTreeState& parameters, const void* data, int sizeInBytes)
{
    const auto defaultValueOf = [&parameters] (const juce::String& id)
    {
        if (auto* parameter = parameters.getParameter (id))
            return parameter->convertFrom0to1 (parameter->getDefaultValue());
        return 0.0f;
    };

    auto tree = readState (data, sizeInBytes, parameters.state.getType(), defaultValueOf);
    if (tree.isValid())
        parameters.replaceState (tree);
}
} // namespace PluginStateReader
