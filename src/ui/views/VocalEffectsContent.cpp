#include "ui/views/VocalEffectsContent.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/RotaryKnob.h"

const std::array<VocalEffectsContent::Effect, VocalEffectsContent::numEffects>& VocalEffectsContent::getEffects()
{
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
{
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    for (const auto& row : getEffects())
    {
        auto* button = effectButtons.add (new juce::TextButton (row.name));
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (onColour));
        keepKeyboardFocusAway (*button);
        addAndMakeVisible (button);
        buttonAttachments.add (new ButtonAttachment (parameters, row.onParamID, *button));
        hoverAttachments.add (new HoverInfoAttachment (*button, hoverTarget, row.help));
        // RESET turns the effect off, its default; the attachment hears the click message.
        rightClickMenus.add (new RightClickReset (
            *button, [button] { button->setToggleState (false, juce::sendNotificationSync); }, &midiLearn, &hotkeys,
            row.onParamID));

        auto* slider = amountSliders.add (new RightClickSlider());
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider->setRange (0.0, 100.0, 0.0);
        addAndMakeVisible (slider);
        enablePercentagePopup (*slider);
        sliderAttachments.add (new SliderAttachment (parameters, row.amountParamID, *slider));
        hoverAttachments.add (
            new HoverInfoAttachment (*slider, hoverTarget, row.name + " amount -- wet/dry blend once toggled on"));
        rightClickMenus.add (new RightClickReset (
            *slider, [slider] { slider->setValue (100.0, juce::sendNotificationAsync); }, &midiLearn,
            row.amountParamID));
        // The attachment switched the double-click return back on.
        RightClickReset::keepSliderClicksForMenu (*slider);
    }
}

VocalEffectsContent::~VocalEffectsContent()
{
    sliderAttachments.clear();
    buttonAttachments.clear();
    rightClickMenus.clear();
    hoverAttachments.clear();
}

void VocalEffectsContent::setFocusReturnTarget (juce::Component* component)
{
    for (auto* menu : rightClickMenus)
        menu->setFocusReturnTarget (component);
}

void VocalEffectsContent::closePopups()
{
    for (auto* menu : rightClickMenus)
        menu->closePopup();
}

void VocalEffectsContent::resized()
{
    const int n = effectButtons.size();
    if (n == 0)
        return;

    const int W = getWidth();
    const int r = getHeight() / juce::jmax (1, n);
    const int width = juce::jmax (0, W - 8);
    const int q = juce::jmax (0, r - 6);
    const int s = juce::jmin (q, 12);
    const int gap = juce::jmin (q - s, 2);

    for (int k = 0; k < n; ++k)
    {
        const int y = k * r + 3;
        effectButtons[k]->setBounds (4, y, width, q - s - gap);
        amountSliders[k]->setBounds (4, y + (q - s), width, s);
    }
}
