#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "core/ParamIDs.h"
#include "support/TestSupport.h"

// Loads the built VST3 bundle through JUCE's own VST3 hosting, as a host would.
namespace
{
std::unique_ptr<juce::AudioPluginInstance> loadBuiltPlugin (juce::PluginDescription& description)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    const juce::File bundle (MIVORA_VST3_PATH);
    format.findAllTypesForFile (found, bundle.getFullPathName());
    if (found.isEmpty())
        return {};

    description = *found[0];
    juce::String error;
    return format.createInstanceFromDescription (description, 48000.0, 512, error);
}
} // namespace

TEST (PluginHost, BuiltVst3LoadsAndAnnouncesItself)
{
    ASSERT_TRUE (juce::File (MIVORA_VST3_PATH).isDirectory()) << MIVORA_VST3_PATH;

    juce::PluginDescription description;
    auto plugin = loadBuiltPlugin (description);
    ASSERT_NE (plugin, nullptr);

    EXPECT_EQ (description.name, "MIVORA");
    EXPECT_EQ (description.manufacturerName, "Mivora Audio");
    EXPECT_EQ (description.version, "1.0.0");
    EXPECT_TRUE (description.category.contains ("Fx"));
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_TRUE (plugin->acceptsMidi());
    EXPECT_FALSE (plugin->producesMidi());

    // The first 94 parameters are ours, in order, with their defaults, the reverb decay at the first
    // Atmosphere entry's; MIDI controller emulation parameters may follow.
    const auto& params = plugin->getParameters();
    ASSERT_GE (params.size(), numParameters);
    EXPECT_EQ (params[0]->getName (100), "Control Gate");
    EXPECT_EQ (params[74]->getName (100), "Instrument EQ Category");
    EXPECT_EQ (params[77]->getName (100), "Instrument EQ Band 1 Gain");
    EXPECT_EQ (params[93]->getName (100), "Pitcher Correction Amount");
    EXPECT_NEAR (params[24]->getValue(), (1.2f - 0.1f) / 9.9f, 1.0e-4f); // reverb decay 1.2 s
    EXPECT_NEAR (params[32]->getValue(), 0.4f, 1.0e-4f);                 // 120 BPM
    EXPECT_NEAR (params[3]->getValue(), 1.0f, 1.0e-4f);                  // colour 100 %
}

TEST (PluginHost, StateRoundTripsThroughTheHost)
{
    juce::PluginDescription description;
    auto first = loadBuiltPlugin (description);
    ASSERT_NE (first, nullptr);

    first->getParameters()[32]->setValueNotifyingHost (0.25f); // 90 BPM
    first->getParameters()[89]->setValueNotifyingHost (1.0f);  // key B
    juce::MemoryBlock state;
    first->getStateInformation (state);

    auto second = loadBuiltPlugin (description);
    ASSERT_NE (second, nullptr);
    second->setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_NEAR (second->getParameters()[32]->getValue(), 0.25f, 1.0e-4f);
    EXPECT_NEAR (second->getParameters()[89]->getValue(), 1.0f, 1.0e-4f);
}

TEST (PluginHost, ProcessesAudioThroughTheHost)
{
    juce::PluginDescription description;
    auto plugin = loadBuiltPlugin (description);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (48000.0, 512);

    auto buffer = test::toStereo (test::sine (440.0, 48000.0, 512, 0.25f));
    juce::MidiBuffer midi;
    for (int i = 0; i < 20; ++i)
        plugin->processBlock (buffer, midi);
    EXPECT_TRUE (test::allFinite (buffer));
    plugin->releaseResources();
}

// The host's bypass is the plug-in's own parameter, so a host bypassing it hears the input at the
// latency it compensates, not early.
TEST (PluginHost, HostBypassIsOursAndKeepsTheLatency)
{
    juce::PluginDescription description;
    auto plugin = loadBuiltPlugin (description);
    ASSERT_NE (plugin, nullptr);
    auto* bypass = plugin->getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_EQ (plugin->getParameters().indexOf (bypass), numParameters);

    constexpr int block = 512;
    plugin->prepareToPlay (48000.0, block);
    // The host hears of the latency from the message thread.
    ASSERT_TRUE (test::waitUntil ([&] { return plugin->getLatencySamples() > 0; }));
    const int latency = plugin->getLatencySamples();
    bypass->setValueNotifyingHost (1.0f);

    const auto input = test::noise (latency + 8 * block, 0.25f, 3);
    auto buffer = test::toStereo (input);
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += block)
    {
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, pos,
                                        std::min (block, buffer.getNumSamples() - pos));
        plugin->processBlock (piece, midi);
    }
    EXPECT_EQ (plugin->getLatencySamples(), latency);
    // The first block may still fade from the processed sound; after it, the delayed input.
    float worst = 0.0f;
    for (int i = block; i < buffer.getNumSamples(); ++i)
        worst = std::max (worst, std::abs (buffer.getSample (0, i) - (i >= latency ? input[(size_t)(i - latency)] : 0.0f)));
    EXPECT_LT (worst, 1.0e-6f);
    plugin->releaseResources();
}
