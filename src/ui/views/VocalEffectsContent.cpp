/*
 * Builds one row per vocal effect from a fixed table: a toggle button above a horizontal amount
 * slider. A ControlTable binds each row to the effect's on and amount parameters, with MIDI and
 * hotkey learn on the toggle and MIDI learn on the slider. resized stacks the rows evenly, and
 * focus return and popup closing are passed on to the table.
 */
#include "ui/views/VocalEffectsContent.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/RotaryKnob.h"

const std::array<VocalEffectsContent::Effect, VocalEffectsContent::numEffects>& VocalEffectsContent::getEffects()
{
    // A function-local static, built on the first call and shared by every instance; its order is
    // the rows' order from top to bottom.
    static const std::array<Effect, numEffects> effects{{
        {"Megaphone", ParamIDs::stageMegaphoneOn, ParamIDs::stageMegaphoneAmount,
         "Megaphone -- boxy, shouty bullhorn character"},
        {"Telephone", ParamIDs::stageTelephoneOn, ParamIDs::stageTelephoneAmount,
         "Telephone -- classic phone/PA-announcement character"},
        {"Super Reverb", ParamIDs::stageSuperReverbOn, ParamIDs::stageSuperReverbAmount,
         "Super Reverb -- maxed-out dramatic tail for big moments"},
        {"Pitch Stereo", ParamIDs::stagePitchStereoOn, ParamIDs::stagePitchStereoAmount,
         "Pitch Stereo -- subtle stereo widening"},
        {"Chipmunk", ParamIDs::stageChipmunkOn, ParamIDs::stageChipmunkAmount, "Chipmunk -- pitches your voice up"},
        {"Spooky", ParamIDs::stageSpookyOn, ParamIDs::stageSpookyAmount,
         "Spooky -- pitches down with a heavy reverb tail"},
        {"Male to Female", ParamIDs::stageMaleToFemaleOn, ParamIDs::stageMaleToFemaleAmount,
         "Male to Female -- pitches voice up (character effect, not full voice conversion)"},
        {"Female to Male", ParamIDs::stageFemaleToMaleOn, ParamIDs::stageFemaleToMaleAmount,
         "Female to Male -- pitches voice down (character effect, not full voice conversion)"},
    }};
    return effects;
}

VocalEffectsContent::VocalEffectsContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                                          MidiLearnEngine& midiLearn, HotkeyLearnEngine& hotkeys)
    : controls (parameters, &hoverTarget, &midiLearn, &hotkeys)
{
    using Kind = ControlTable::Kind;
    for (const auto& row : getEffects())
    {
        // Buttons and sliders are added in step, so button k and slider k share an index, which
        // resized relies on.
        auto* button = effectButtons.add (new juce::TextButton (row.name));
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
        keepKeyboardFocusAway (*button);
        addAndMakeVisible (button);

        auto* slider = amountSliders.add (new RightClickSlider());
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        addAndMakeVisible (slider);
        enablePercentagePopup (*slider);

        // RESET turns the effect off, its default, and its amount back to full.
        controls.add ({
            {Kind::toggle, *button, row.onParamID, row.help, 0.0, ValueUnit::percent,
             ControlTable::Learn::midiAndHotkeys},
            {Kind::slider, *slider, row.amountParamID, row.name + " amount -- wet/dry blend once toggled on", 100.0,
             ValueUnit::percent, ControlTable::Learn::midi},
        });
    }
}

VocalEffectsContent::~VocalEffectsContent() = default;

void VocalEffectsContent::setFocusReturnTarget (juce::Component* component)
{
    controls.setFocusReturnTarget (component);
}

void VocalEffectsContent::closePopups()
{
    controls.closePopups();
}

void VocalEffectsContent::resized()
{
    // With no rows there is nothing to place, and the division below is never reached.
    const int n = effectButtons.size();
    if (n == 0)
        return;

    const int W = getWidth();
    // Height 400 with eight rows gives r 50, q 44, s 12 and gap 2, so each button is 30 high and
    // its slider, 12 high, starts 32 below the button's top.
    const int r = getHeight() / juce::jmax (1, n);
    const int width = juce::jmax (0, W - 8);
    const int q = juce::jmax (0, r - 6);
    // The slider is at most 12 high; the gap takes up to 2 of what the slider leaves.
    const int s = juce::jmin (q, 12);
    const int gap = juce::jmin (q - s, 2);

    for (int k = 0; k < n; ++k)
    {
        // Each row starts 3 px into its slice and, since q is r - 6, ends 3 px short of the next
        // row.
        const int y = k * r + 3;
        effectButtons[k]->setBounds (4, y, width, q - s - gap);
        amountSliders[k]->setBounds (4, y + (q - s), width, s);
    }
}
