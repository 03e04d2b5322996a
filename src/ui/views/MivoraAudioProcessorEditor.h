#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "processor/EditorContext.h"

class MivoraAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    // processor: the framework's side of the plug-in; context: everything the views may reach.
    MivoraAudioProcessorEditor (juce::AudioProcessor& processor, EditorContext& context);
    ~MivoraAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    EditorContext& context;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivoraAudioProcessorEditor)
};
