#include "core/PluginStateReader.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParamIDs.h"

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

    // The type is known without the tree: a restore on another thread may be replacing it.
    auto tree = readState (data, sizeInBytes, juce::Identifier (stateType), defaultValueOf);
    if (!tree.isValid())
        return;

    // A state saved before the host's bypass was ours does not hold it: it plays, rather than
    // keeping whatever the bypass was before the restore.
    static const juce::Identifier idKey{"id"}, valueKey{"value"};
    if (parameters.getParameter (ParamIDs::bypass) != nullptr &&
        !tree.getChildWithProperty (idKey, ParamIDs::bypass).isValid())
    {
        juce::ValueTree bypass ("PARAM");
        bypass.setProperty (idKey, ParamIDs::bypass, nullptr);
        bypass.setProperty (valueKey, defaultValueOf (ParamIDs::bypass), nullptr);
        tree.appendChild (bypass, nullptr);
    }
    parameters.replaceState (tree);
}
} // namespace PluginStateReader
