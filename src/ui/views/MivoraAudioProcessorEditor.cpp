#include "ui/views/MivoraAudioProcessorEditor.h"

#include "processor/MivoraAudioProcessor.h"

MivoraAudioProcessorEditor::MivoraAudioProcessorEditor (MivoraAudioProcessor& p)
    : juce::AudioProcessorEditor (p), processor (p)
{
    setResizable (false, false);
    setSize (1200, 660);
    setWantsKeyboardFocus (true);
}

MivoraAudioProcessorEditor::~MivoraAudioProcessorEditor() = default;

void MivoraAudioProcessorEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff0d0e12));
}
