#pragma once

#include "processor/MivoraAudioProcessor.h"

#include <functional>
#include <memory>
#include <vector>

namespace bench
{
struct Setting
{
    double rate;
    int block;
};

// The two settings every scenario is measured at: a relaxed host and a tight live one.
inline const std::vector<Setting> bothSettings{{48000.0, 512}, {96000.0, 64}};

struct Scenario
{
    const char* name;
    std::vector<Setting> settings;
    bool standalone;
    std::function<void (MivoraAudioProcessor&)> setup;
    // Runs before chosen blocks, outside the timing (e.g. pad triggers from the message thread).
    std::function<void (MivoraAudioProcessor&)> beforeBlock = {};
    bool againstPeer = false;
};

const std::vector<Scenario>& scenarios();
const Scenario* findScenario (const juce::String& name);

// Blocks before which beforeBlock runs: the same in the timed runs and the renders.
constexpr int blocksBetweenTriggers = 16;

// A sung vowel stand-in, the same at every call: a 220 Hz harmonic tone with vibrato and a
// little breath noise from a fixed seed, on both channels.
juce::AudioBuffer<float> makeVoice (double sampleRate, int numSamples);

// A processor set up for the scenario and prepared at the setting.
std::unique_ptr<MivoraAudioProcessor> makeProcessor (const Scenario& scenario, const Setting& setting);
} // namespace bench
