#include "ui/toolkit/FirstModeSelector.h"

FirstModeSelector::FirstModeSelector (juce::RangedAudioParameter* parameter, juce::Button& first) : firstButton (first)
{
    if (parameter == nullptr)
        return;
    // The framework's parameter attachment hears changes from any thread and calls back on the
    // message thread; nothing here ever sets the parameter through it.
    listener =
        std::make_unique<juce::ParameterAttachment> (*parameter, [this] (float value) { parameterChanged (value); });
}

void FirstModeSelector::parameterChanged (float value)
{
    // Switches count as on above one half. Without notification: the radio group turns the bound
    // button off quietly, which its own attachment does too, so nothing is written back.
    if (value <= 0.5f && !firstButton.getToggleState())
        firstButton.setToggleState (true, juce::dontSendNotification);
}
