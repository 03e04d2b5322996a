#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "chain/ParameterReader.h"

#include <memory>

namespace stage_test
{
// The real parameter tree on a bare processor, so one stage can run without the rest of the chain.
class Parameters
{
public:
    Parameters();
    ~Parameters();

    // Sets a parameter in natural units, as a preset or binding would.
    void set (const juce::String& id, float naturalValue);
    // Writes the raw value behind the tree's back, as a misbehaving host could.
    void setRaw (const juce::String& id, float value);

    const ParameterReader& reader() const noexcept { return *params; }

private:
    struct Host;
    std::unique_ptr<Host> host;
    std::unique_ptr<juce::AudioProcessorValueTreeState> tree;
    std::unique_ptr<ParameterReader> params;
};

inline juce::dsp::ProcessSpec processSpec (double rate, int maxBlock)
{
    return {rate, static_cast<juce::uint32> (maxBlock), 2};
}
} // namespace stage_test
