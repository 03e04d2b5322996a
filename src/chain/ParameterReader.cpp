/*
 * Caches, for each parameter id, the tree's raw value pointer, the parameter object and its
 * default in natural units, which get falls back on for a non-finite value.
 */
#include "chain/ParameterReader.h"

ParameterReader::ParameterReader (juce::AudioProcessorValueTreeState& tree, const LearnedValues* learnedValues)
    : learned (learnedValues)
{
    const auto* const* ids = allParameterIds();
    for (size_t i = 0; i < values.size(); ++i)
    {
        values[i] = tree.getRawParameterValue (ids[i]);
        jassert (values[i] != nullptr);
        parameters[i] = tree.getParameter (ids[i]);
        jassert (parameters[i] != nullptr);
        // A missing parameter keeps the zero default in release builds.
        if (auto* ranged = parameters[i])
            defaults[i] = ranged->convertFrom0to1 (ranged->getDefaultValue());
    }
}
