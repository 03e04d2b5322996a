#include "chain/ParameterReader.h"

ParameterReader::ParameterReader (juce::AudioProcessorValueTreeState& tree)
{
    const auto* const* ids = allParameterIds();
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = tree.getRawParameterValue (ids[i]);
        jassert (values[i] != nullptr);
        if (auto* ranged = tree.getParameter (ids[i]))
            defaults[i] = ranged->convertFrom0to1 (ranged->getDefaultValue());
    }
}
