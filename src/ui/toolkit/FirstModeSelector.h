#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

// A pair of radio buttons where only the second is bound to a switch parameter: a radio group
// acts only when a button turns on, so when the parameter goes to 0 from outside (automation, a
// preset, a restored state) the bound button turns off and neither would show. This selects the
// first button whenever the parameter is off. It never writes the parameter.
class FirstModeSelector final
{
public:
    // Both must outlive this; a missing parameter makes it do nothing.
    FirstModeSelector (juce::RangedAudioParameter* parameter, juce::Button& firstButton);

private:
    void parameterChanged (float value);

    juce::Button& firstButton;
    std::unique_ptr<juce::ParameterAttachment> listener;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (FirstModeSelector)
};
