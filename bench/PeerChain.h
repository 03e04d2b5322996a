#pragma once

#include "LadspaPlugin.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>
#include <vector>

// The chain of standard Linux LADSPA plug-ins a user would otherwise stack in a host for
// the voice: LSP gate and compressor, TAP de-esser, SWH higher-quality pitch scaler, LSP
// 16-band parametric equaliser, TAP reverberator and stereo echo, LSP limiter. All stereo;
// the mono plug-ins run as two instances. Settings follow the voice scenario it is
// compared with, so every plug-in does real work.
class PeerChain final
{
public:
    PeerChain (double sampleRate, int maxBlockSize);

    // False when a plug-in is missing (the packages are installed by `make bench`).
    bool isReady() const noexcept { return errorText.isEmpty(); }
    const juce::String& error() const noexcept { return errorText; }

    // Processes the first two channels of the buffer in place; at most maxBlockSize samples.
    void process (juce::AudioBuffer<float>& buffer) noexcept;

private:
    struct Stage
    {
        std::vector<std::unique_ptr<LadspaPlugin>> plugins; // one stereo or two mono
        juce::AudioBuffer<float> output;
    };

    using Settings = std::initializer_list<std::pair<const char*, float>>;

    // Loads one plug-in with that many inputs and outputs and sets its controls, or says why not.
    std::unique_ptr<LadspaPlugin> loadPlugin (const juce::String& library, const juce::String& label, int channels,
                                              Settings settings);
    Stage& addStereo (const juce::String& library, const juce::String& label, Settings settings);
    Stage& addMonoPair (const juce::String& library, const juce::String& label, Settings settings);
    void connect();

    double sampleRate;
    int maxBlockSize;
    juce::String errorText;
    juce::AudioBuffer<float> input;
    std::vector<std::unique_ptr<Stage>> stages;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PeerChain)
};
