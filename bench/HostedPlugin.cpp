#include "HostedPlugin.h"

#ifndef MIVORA_VST3_PATH
#define MIVORA_VST3_PATH ""
#endif

namespace bench
{
std::unique_ptr<juce::AudioPluginInstance> makeHostedPlugin (const Scenario& scenario, const Setting& setting,
                                                             juce::String& error)
{
    if (scenario.standalone || scenario.beforeBlock)
    {
        error = "runs only in the standalone application or with pad triggers";
        return {};
    }

    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (MIVORA_VST3_PATH).getFullPathName());
    if (found.isEmpty())
    {
        error = juce::String ("no plug-in found in ") + MIVORA_VST3_PATH;
        return {};
    }
    const auto load = [&] { return format.createInstanceFromDescription (*found[0], setting.rate, setting.block, error); };

    // The settings travel as a host carries them, as a saved state: a first instance takes the
    // scenario's parameter values (one block hands them to its processing side), then its state
    // is the one the measured instance opens with.
    juce::MemoryBlock state;
    {
        auto carrier = load();
        if (carrier == nullptr)
            return {};
        const auto direct = makeProcessor (scenario, setting);
        const auto& ours = direct->getParameters();
        const auto& theirs = carrier->getParameters();
        for (int i = 0; i < juce::jmin (ours.size(), theirs.size()); ++i)
            theirs[i]->setValueNotifyingHost (ours[i]->getValue());
        carrier->prepareToPlay (setting.rate, setting.block);
        juce::AudioBuffer<float> silence (2, setting.block);
        silence.clear();
        juce::MidiBuffer midi;
        carrier->processBlock (silence, midi);
        carrier->getStateInformation (state);
        carrier->releaseResources();
    }

    auto plugin = load();
    if (plugin == nullptr)
        return {};
    plugin->setStateInformation (state.getData(), (int)state.getSize());
    plugin->prepareToPlay (setting.rate, setting.block);
    return plugin;
}
} // namespace bench
