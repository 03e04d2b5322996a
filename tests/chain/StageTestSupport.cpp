/*
 * Builds the processor's real parameter layout on a bare host so a stage can read its settings
 * through a ParameterReader. The members are declared in the order they depend on each other:
 * host, then the tree bound to it, then the reader bound to the tree. They are therefore destroyed
 * in reverse. set goes through each parameter's own range, while setRaw writes to the stored
 * atomic directly.
 */
#include "chain/StageTestSupport.h"

#include "processor/MivoraAudioProcessor.h"

namespace stage_test
{
// Every override is a no-op; the class exists only to own the tree.
struct Parameters::Host final : juce::AudioProcessor
{
    const juce::String getName() const override { return "host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

Parameters::Parameters()
    : host (std::make_unique<Host>()),
      tree (std::make_unique<juce::AudioProcessorValueTreeState> (*host, nullptr, "PARAMETERS",
                                                                  MivoraAudioProcessor::createParameterLayout())),
      params (std::make_unique<ParameterReader> (*tree))
{
}

// Defined here because Host is incomplete in the header, and unique_ptr needs the full type to
// delete it.
Parameters::~Parameters() = default;

void Parameters::set (const juce::String& id, float naturalValue)
{
    auto* parameter = tree->getParameter (id);
    // An unknown id is caught by the assert in debug builds; in release builds it is skipped
    // silently.
    jassert (parameter != nullptr);
    if (parameter != nullptr)
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (naturalValue));
}

void Parameters::setRaw (const juce::String& id, float value)
{
    // Skips range conversion and listeners, so NaN or infinity reaches the reader exactly as
    // stored.
    tree->getRawParameterValue (id)->store (value);
}
} // namespace stage_test
