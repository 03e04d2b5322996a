#pragma once

#include "BenchScenarios.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace bench
{
// The scenario's processor as a host meets it: the built VST3 bundle loaded through the
// framework's VST3 hosting, given the scenario's settings as a saved state, then prepared. Null
// (with the reason in error) where the bundle is missing or will not load, and for scenarios
// only the standalone application or the message thread's pad triggers can run.
std::unique_ptr<juce::AudioPluginInstance> makeHostedPlugin (const Scenario& scenario, const Setting& setting,
                                                             juce::String& error);
} // namespace bench
