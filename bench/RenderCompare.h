#pragma once

#include "BenchScenarios.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

// Renders scenarios to files and compares a later render with them, so a change to the
// processing can be shown to leave the sound alone (or by how much it moved it).
namespace bench
{
// Length of every render: long enough for reverb and delay tails to build up.
constexpr double renderSeconds = 2.0;

// Floor of the reported difference: identical renders report this.
constexpr float silenceDb = -200.0f;

// The processor's output for the scenario's voice at the setting, block by block from the
// first block, with the scenario's triggers at fixed blocks.
juce::AudioBuffer<float> render (const Scenario& scenario, const Setting& setting, double seconds = renderSeconds);

// "full-voice-48000-512.wav"
juce::String renderFileName (const Scenario& scenario, const Setting& setting);

// Writes 32-bit float WAV; false (and no file left behind) when it could not.
bool writeRender (const juce::File& file, const juce::AudioBuffer<float>& audio, double sampleRate);

// Largest absolute sample difference in dB relative to full scale, floored at silenceDb.
// Buffers of different shapes compare their common part.
float largestDifferenceDb (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);

struct Comparison
{
    bool readable = false;  // the reference file was there and could be read whole
    bool sameShape = false; // same channels, length and rate
    float largestDifferenceDb = silenceDb;
    juce::String problem; // why it is not readable or not the same shape

    // Within the given level of the reference, and a real comparison at all.
    bool within (float limitDb) const noexcept { return readable && sameShape && largestDifferenceDb <= limitDb; }
};

Comparison compareWithFile (const juce::AudioBuffer<float>& audio, double sampleRate, const juce::File& reference);
} // namespace bench
