/*
 * Hosts one LADSPA plug-in through the C interface: the constructor opens the shared library,
 * walks its descriptors by index until one has the wanted label, instantiates it, and wires every
 * control port to its own controls array. Callers then connect audio buffers, activate, and run
 * each block; setControl changes an input between runs. Each constructor failure stops there with
 * the reason in errorText, and the destructor undoes only the steps that took place.
 */
#include "LadspaPlugin.h"

#include <cmath>
#include <dlfcn.h>

// The LADSPA 1.1 binary interface, declared here so the benchmark builds without the SDK
// header; the layout is fixed by the standard.
struct LadspaPlugin::Descriptor
{
    struct RangeHint
    {
        int hints;
        float lower, upper;
    };

    // Field order and types must stay as they are: the library's own structure is read through
    // this declaration, so any change shifts every later field.
    unsigned long uniqueId;
    const char* label;
    int properties;
    const char* name;
    const char* maker;
    const char* copyright;
    unsigned long portCount;
    const int* portDescriptors;
    const char* const* portNames;
    const RangeHint* portRangeHints;
    void* implementationData;
    void* (*instantiate) (const Descriptor*, unsigned long sampleRate);
    void (*connectPort) (void* instance, unsigned long port, float* data);
    void (*activate) (void* instance);
    void (*run) (void* instance, unsigned long sampleCount);
    void (*runAdding) (void* instance, unsigned long sampleCount);
    void (*setRunAddingGain) (void* instance, float gain);
    void (*deactivate) (void* instance);
    void (*cleanup) (void* instance);
};

namespace
{
enum PortFlags
{
    portInput = 0x1,
    portOutput = 0x2,
    portControl = 0x4,
    portAudio = 0x8
};

enum HintFlags
{
    hintSampleRate = 0x8,
    hintLogarithmic = 0x10,
    hintDefaultMask = 0x3c0,
    hintDefaultMinimum = 0x40,
    hintDefaultLow = 0x80,
    hintDefaultMiddle = 0xc0,
    hintDefaultHigh = 0x100,
    hintDefaultMaximum = 0x140,
    hintDefault0 = 0x200,
    hintDefault1 = 0x240,
    hintDefault100 = 0x280,
    hintDefault440 = 0x2c0
};

// The default a host gives a control port, by the rules of the standard's range hints.
float defaultValue (const LadspaPlugin::Descriptor& d, unsigned long port, double sampleRate)
{
    const auto& hint = d.portRangeHints[port];
    // Logarithmic interpolation needs both bounds above zero; otherwise the linear form is used
    // even when the hint asks for a logarithm.
    const bool logarithmic = (hint.hints & hintLogarithmic) != 0 && hint.lower > 0.0f && hint.upper > 0.0f;
    // Bounds flagged as relative to the sample rate are multiplied by it: with upper 0.5 at 48
    // kHz, a maximum default is 24,000.
    const float scale = (hint.hints & hintSampleRate) != 0 ? (float)sampleRate : 1.0f;
    const auto between = [&] (float w)
    {
        if (logarithmic)
            return std::exp (std::log (hint.lower) * (1.0f - w) + std::log (hint.upper) * w) * scale;
        return (hint.lower * (1.0f - w) + hint.upper * w) * scale;
    };

    switch (hint.hints & hintDefaultMask)
    {
    case hintDefaultMinimum:
        return hint.lower * scale;
    case hintDefaultLow:
        return between (0.25f);
    case hintDefaultMiddle:
        return between (0.5f);
    case hintDefaultHigh:
        return between (0.75f);
    case hintDefaultMaximum:
        return hint.upper * scale;
    case hintDefault0:
        return 0.0f;
    case hintDefault1:
        return 1.0f;
    case hintDefault100:
        return 100.0f;
    case hintDefault440:
        return 440.0f;
    default:
        return 0.0f;
    }
}
} // namespace

LadspaPlugin::LadspaPlugin (const juce::String& libraryName, const juce::String& label, double sampleRate)
{
    // A name without a slash is taken as a file under /usr/lib/ladspa; anything with a slash is
    // used as given.
    const auto path = libraryName.containsChar ('/') ? libraryName : "/usr/lib/ladspa/" + libraryName;
    // RTLD_NOW resolves all of the library's symbols here, so a missing one fails this open rather
    // than a later call.
    library = dlopen (path.toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr)
    {
        errorText = "cannot open " + path;
        return;
    }

    using DescriptorFunction = const Descriptor* (*)(unsigned long);
    const auto getDescriptor = reinterpret_cast<DescriptorFunction> (dlsym (library, "ladspa_descriptor"));
    if (getDescriptor == nullptr)
    {
        errorText = path + " is not a LADSPA library";
        return;
    }

    for (unsigned long i = 0;; ++i)
    {
        const auto* d = getDescriptor (i);
        if (d == nullptr)
            break;
        if (label == d->label)
        {
            descriptor = d;
            break;
        }
    }
    if (descriptor == nullptr)
    {
        errorText = "no plug-in labelled " + label + " in " + path;
        return;
    }

    // The rate is rounded to whole hertz for the interface: 44100.0 passes 44100, 88199.6 passes
    // 88200.
    instance = descriptor->instantiate (descriptor, (unsigned long)std::lround (sampleRate));
    if (instance == nullptr)
    {
        errorText = label + " refused to start at " + juce::String (sampleRate) + " Hz";
        return;
    }

    // Every control port gets its default and stays connected; output controls (meters,
    // latency) write into the same array.
    controls.resize (descriptor->portCount, 0.0f);
    // controls was sized once just above and is never resized after, so the addresses handed to
    // connectPort stay valid for the instance's life.
    for (unsigned long port = 0; port < descriptor->portCount; ++port)
    {
        const int flags = descriptor->portDescriptors[port];
        if ((flags & portControl) != 0)
        {
            controls[port] = (flags & portInput) != 0 ? defaultValue (*descriptor, port, sampleRate) : 0.0f;
            descriptor->connectPort (instance, port, &controls[port]);
        }
        else if ((flags & portAudio) != 0)
        {
            ((flags & portInput) != 0 ? audioInputs : audioOutputs).push_back (port);
        }
    }
}

LadspaPlugin::~LadspaPlugin()
{
    if (instance != nullptr)
    {
        // deactivate only follows a successful activate; cleanup runs before dlclose because its
        // code lives in the library.
        if (active && descriptor->deactivate != nullptr)
            descriptor->deactivate (instance);
        if (descriptor->cleanup != nullptr)
            descriptor->cleanup (instance);
    }
    if (library != nullptr)
        dlclose (library);
}

bool LadspaPlugin::setControl (const juce::String& portName, float value)
{
    if (instance == nullptr)
        return false;
    for (unsigned long port = 0; port < descriptor->portCount; ++port)
    {
        const int flags = descriptor->portDescriptors[port];
        if ((flags & portControl) != 0 && (flags & portInput) != 0 && portName == descriptor->portNames[port])
        {
            // The port already points at this entry, so the plug-in reads the new value at its
            // next run.
            controls[port] = value;
            return true;
        }
    }
    return false;
}

void LadspaPlugin::connectAudio (const std::vector<float*>& inputs, const std::vector<float*>& outputs)
{
    jassert (inputs.size() == audioInputs.size() && outputs.size() == audioOutputs.size());
    // The loops stop at the shorter of each pair, so without the assertion a size mismatch
    // connects only the common ports.
    for (size_t i = 0; i < audioInputs.size() && i < inputs.size(); ++i)
        descriptor->connectPort (instance, audioInputs[i], inputs[i]);
    for (size_t i = 0; i < audioOutputs.size() && i < outputs.size(); ++i)
        descriptor->connectPort (instance, audioOutputs[i], outputs[i]);
}

void LadspaPlugin::activate()
{
    // A second call does nothing; a null activate pointer still counts as activated.
    if (instance != nullptr && !active && descriptor->activate != nullptr)
        descriptor->activate (instance);
    active = instance != nullptr;
}

void LadspaPlugin::run (int numSamples) noexcept
{
    // Needs a loaded, activated instance with its audio connected: nothing is checked on this
    // per-block path.
    descriptor->run (instance, (unsigned long)numSamples);
}
