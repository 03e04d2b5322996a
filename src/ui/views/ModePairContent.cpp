/*
 * Builds a panel of two knobs and two radio-grouped mode buttons, and registers each control as a
 * row of a ControlTable together with its parameter ID and hover text. Only the second button is
 * bound to the mode parameter, as a toggle. The first button is a hover-only row and is given,
 * with that same parameter, to a FirstModeSelector. Theme changes arrive through the change
 * listener and recolour the knobs and the first button. Once compact is set, resized places the
 * knobs side by side instead of stacking them.
 */
#include "ui/views/ModePairContent.h"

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
    // One button of the radio pair starts on, so the pair never shows both off.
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
    // Compact mode is one-way: passing false never clears it, and resized runs only on the first
    // switch.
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
    const int w = getWidth(), h = getHeight();
    const int half = w / 2;

    // The buttons take a strip at the bottom at most 22 high, so a panel shorter than 22 gives all
    // its height to them and gap becomes 0. For example, with h = 100 and w = 80: r = 22, gap = 4
    // and area = 74.
    const int r = juce::jmin (h, 22);
    firstModeButton.setBounds (0, h - r, half, r);
    secondModeButton.setBounds (half, h - r, w - half, r);

    const int gap = juce::jmin (h - r, 4);
    const int area = h - r - gap;

    if (compact)
    {
        // For the same 100 by 80 panel, compact knobs are 66 high and 32 wide each, inset by 4 px.
        const int knobHeight = juce::jmax (area - 8, 0);
        intensityKnob.setBounds (4, 4, juce::jmax (half - 8, 0), knobHeight);
        dryWetKnob.setBounds (half + 4, 4, juce::jmax (w - half - 8, 0), knobHeight);
        return;
    }

    // Non-compact layout stacks two centred squares. For the same panel, t = 37, and upperSide and
    // lowerSide are both min(37, 80) - 4 = 33.
    const int t = area / 2;
    const int upperSide = juce::jmax (juce::jmin (t, w) - 4, 0);
    const int lowerSide = juce::jmax (juce::jmin (area - t, w) - 4, 0);
    intensityKnob.setBounds (juce::Rectangle<int> (0, 0, w, t).withSizeKeepingCentre (upperSide, upperSide));
    dryWetKnob.setBounds (juce::Rectangle<int> (0, t, w, area - t).withSizeKeepingCentre (lowerSide, lowerSide));
}
