#include "ui/views/MivoraAudioProcessorEditor.h"

MivoraAudioProcessorEditor::MivoraAudioProcessorEditor (juce::AudioProcessor& p, EditorContext& c)
    : juce::AudioProcessorEditor (p), context (c)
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
