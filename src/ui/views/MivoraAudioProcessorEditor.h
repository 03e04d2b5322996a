#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class MivoraAudioProcessor;

class MivoraAudioProcessorEditor final : public juce::AudioProcessorEditor
{
public:
    explicit MivoraAudioProcessorEditor (MivoraAudioProcessor&);
    ~MivoraAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;

private:
    MivoraAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MivoraAudioProcessorEditor)
};
