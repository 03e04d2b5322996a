#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

// One instance of a LADSPA plug-in, loaded with dlopen through the plain C interface.
// The benchmark hosts the peer chain this way rather than through the framework's LADSPA
// format: that format would have to be compiled into the shared code (and need ladspa.h
// there), and it routes every control through the parameter machinery we do not measure.
class LadspaPlugin final
{
public:
    // Opens `library` (a path or a file name under /usr/lib/ladspa) and instantiates the
    // plug-in whose label is `label`. On failure the instance is not usable and error() says why.
    LadspaPlugin (const juce::String& library, const juce::String& label, double sampleRate);
    ~LadspaPlugin();

    bool isLoaded() const noexcept { return instance != nullptr; }
    const juce::String& error() const noexcept { return errorText; }

    int getNumAudioInputs() const noexcept { return (int)audioInputs.size(); }
    int getNumAudioOutputs() const noexcept { return (int)audioOutputs.size(); }

    // Sets an input control by its port name; false when there is no such port.
    bool setControl (const juce::String& portName, float value);

    // Connects the audio ports to caller-owned buffers that stay valid while run() is called.
    void connectAudio (const std::vector<float*>& inputs, const std::vector<float*>& outputs);
    void activate();
    void run (int numSamples) noexcept;

    struct Descriptor;

private:
    void* library = nullptr;
    const Descriptor* descriptor = nullptr;
    void* instance = nullptr;
    bool active = false;
    juce::String errorText;
    std::vector<float> controls;
    std::vector<unsigned long> audioInputs, audioOutputs;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LadspaPlugin)
};
