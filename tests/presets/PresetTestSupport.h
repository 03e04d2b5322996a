/*
 * Helpers shared by the preset tests. valueOf reads a parameter in its own units, userPreset
 * builds a user master preset that sets only the compressor macro, and NotificationCounter listens
 * to a processor for its lifetime and tallies parameter-change notifications per id and in total.
 */
#pragma once

#include "presets/PresetOperations.h"
#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

#include <map>

namespace presettest
{
inline float valueOf (MivoraAudioProcessor& p, const juce::String& id)
{
    // The id must exist, because the result of getParameter is dereferenced without a check.
    return getCurrentParameterValue (*p.getValueTreeState().getParameter (id));
}

// A user preset that sets the compressor alone.
inline MasterPreset userPreset (const juce::String& name, float compressor = 40.0f)
{
    MasterPreset preset;
    preset.name = name;
    preset.isUser = true;
    preset.values = {{"control_compressor_macro", compressor}};
    return preset;
}

// Counts host notifications per parameter identifier.
struct NotificationCounter final : juce::AudioProcessorListener
{
    // Holds a reference to the processor and removes itself in the destructor, so it must not
    // outlive the processor.
    explicit NotificationCounter (MivoraAudioProcessor& processor) : p (processor) { p.addListener (this); }
    ~NotificationCounter() override { p.removeListener (this); }

    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
    {
        // Maps the notified index to the parameter at that position, so the tally can be keyed by
        // id.
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (p.getParameters()[index]);
        ++counts[withId->getParameterID()];
        ++total;
    }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

    MivoraAudioProcessor& p;
    std::map<juce::String, int> counts;
    int total = 0;
};
} // namespace presettest
