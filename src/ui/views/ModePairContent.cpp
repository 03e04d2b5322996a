#include "ui/views/ModePairContent.h"

#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

ModePairContent::ModePairContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                                  Setup setup)
    : controls (parameters, &hoverTarget), module (setup.module)
{
    addAndMakeVisible (intensityKnob);
    addAndMakeVisible (dryWetKnob);

    firstModeButton.setButtonText (setup.firstText);
    secondModeButton.setButtonText (setup.secondText);
    for (auto* button : {&firstModeButton, &secondModeButton})
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (1);
        keepKeyboardFocusAway (*button);
        addAndMakeVisible (*button);
    }
    firstModeButton.setToggleState (true, juce::dontSendNotification);

    // The second button is the switch; when it comes on, the radio group turns the first off.
    using Kind = ControlTable::Kind;
    controls.add ({
        {Kind::knob, intensityKnob, setup.intensityId, setup.intensityHover, 0.0},
        {Kind::knob, dryWetKnob, setup.dryWetId, setup.dryWetHover, 0.0},
        {Kind::hoverOnly, firstModeButton, {}, setup.firstHover, std::nullopt},
        {Kind::toggle, secondModeButton, setup.modeId, setup.secondHover, std::nullopt},
    });
    modeFollower = std::make_unique<FirstModeSelector> (parameters.getParameter (setup.modeId), firstModeButton);

    getThemeChangeBroadcaster().addChangeListener (this);
    applyThemeColours();
}

ModePairContent::~ModePairContent()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
}

void ModePairContent::setCompact (bool shouldBeCompact)
{
    if (shouldBeCompact && !compact)
    {
        compact = true;
        resized();
    }
}

void ModePairContent::closePopups()
{
    controls.closePopups();
}

void ModePairContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyThemeColours();
}

void ModePairContent::applyThemeColours()
{
    const auto accent = moduleAccentColour (module);
    intensityKnob.setAccentColour (accent);
    dryWetKnob.setAccentColour (accent);
    // Only the first button takes the module colour; the second keeps the look-and-feel's.
    firstModeButton.setColour (juce::TextButton::buttonOnColourId,
                               accent.getAlpha() != 0 ? accent : getTheme (getCurrentThemeIndex()).buttonOn);
    repaint();
}

void ModePairContent::resized()
{
    using namespace EditorLayout::ModePairPanel;
    const int w = getWidth(), h = getHeight();
    const int half = w / 2;

    const int buttonHeight = juce::jmin (h, modeButtonHeight);
    firstModeButton.setBounds (0, h - buttonHeight, half, buttonHeight);
    secondModeButton.setBounds (half, h - buttonHeight, w - half, buttonHeight);

    const int gap = juce::jmin (h - buttonHeight, modeButtonGap);
    const int area = h - buttonHeight - gap;

    if (compact)
    {
        const int knobHeight = juce::jmax (area - 2 * knobInset, 0);
        intensityKnob.setBounds (knobInset, knobInset, juce::jmax (half - 2 * knobInset, 0), knobHeight);
        dryWetKnob.setBounds (half + knobInset, knobInset, juce::jmax (w - half - 2 * knobInset, 0), knobHeight);
        return;
    }

    const int upperHeight = area / 2;
    const int upperSide = juce::jmax (juce::jmin (upperHeight, w) - squareShrink, 0);
    const int lowerSide = juce::jmax (juce::jmin (area - upperHeight, w) - squareShrink, 0);
    intensityKnob.setBounds (juce::Rectangle<int> (0, 0, w, upperHeight).withSizeKeepingCentre (upperSide, upperSide));
    dryWetKnob.setBounds (
        juce::Rectangle<int> (0, upperHeight, w, area - upperHeight).withSizeKeepingCentre (lowerSide, lowerSide));
}
