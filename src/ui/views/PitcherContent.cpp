#include "ui/views/PitcherContent.h"

#include <cmath>

#include "core/ParamIDs.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ParameterValues.h"

const juce::StringArray& PitcherContent::keyNames()
{
    static const juce::StringArray names{"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    return names;
}

const juce::StringArray& PitcherContent::scaleNames()
{
    static const juce::StringArray names{"Chromatic", "Major", "Natural Minor"};
    return names;
}

PitcherContent::PitcherContent (HoverInfoTarget& hover, juce::AudioProcessorValueTreeState& tree,
                                MidiLearnEngine& midiLearn)
    : parameters (tree), hoverTarget (hover)
{
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
    const auto setUpKnob = [this, &midiLearn] (RotaryKnob& knob, std::unique_ptr<SliderAttachment>& attachment,
                                               const juce::String& parameterId, double resetValue, const char* text)
    {
        knob.slider.setRange (0.0, 100.0, 0.0);
        addAndMakeVisible (knob);
        attachment = std::make_unique<SliderAttachment> (parameters, parameterId, knob.slider);
        auto& slider = knob.slider;
        resets.push_back (std::make_unique<RightClickReset> (
            slider, [&slider, resetValue] { slider.setValue (resetValue, juce::sendNotificationAsync); }, &midiLearn,
            parameterId));
        hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (knob, hoverTarget, text));
    };
    setUpKnob (retuneKnob, retuneAttachment, ParamIDs::pitcherRetuneSpeed, retuneResetValue,
               "How quickly detected pitch snaps to the target note -- slow is natural, fast is the classic robotic "
               "Auto-Tune effect");
    setUpKnob (correctionKnob, correctionAttachment, ParamIDs::pitcherCorrectionAmount, correctionResetValue,
               "How much of the detected pitch error gets corrected -- 0% is off/natural, 100% is full correction to "
               "the target note");

    setUpSelector (keyLabel, keyBox, keyNames(), ParamIDs::pitcherKey, "Pitcher's target key");
    setUpSelector (scaleLabel, scaleBox, scaleNames(), ParamIDs::pitcherScale, "Pitcher's target scale");
}

PitcherContent::~PitcherContent() = default;

void PitcherContent::setUpSelector (juce::Label& label, juce::ComboBox& box, const juce::StringArray& names,
                                    const juce::String& parameterId, const char* hoverText)
{
    // The caption colour is taken once: this panel does not follow theme changes.
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, themeSecondaryTextColour());
    label.setFont (juce::Font (12.0f, juce::Font::plain));
    addAndMakeVisible (label);

    box.addItemList (names, 1);
    keepKeyboardFocusAway (box);
    addAndMakeVisible (box);

    auto* parameter = parameters.getParameter (parameterId);
    if (parameter != nullptr)
    {
        // An index without an item leaves nothing selected.
        const int index = (int)std::lround (readParameterValue (*parameter));
        box.setSelectedId (index + 1, juce::dontSendNotification);
    }
    box.onChange = [parameter, &box]
    {
        const int index = box.getSelectedItemIndex();
        if (index >= 0)
            writeParameterValue (parameter, index);
    };

    hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (box, hoverTarget, hoverText));
}

void PitcherContent::closePopups()
{
    for (auto& reset : resets)
        reset->closePopup();
}

void PitcherContent::resized()
{
    const int w = getWidth(), h = getHeight();
    const int leftWidth = w - w / 2, rightWidth = w / 2;

    const int knobHeight = juce::jmax (h - 8, 0);
    retuneKnob.setBounds (leftWidth + 4, 4, juce::jmax (rightWidth / 2 - 8, 0), knobHeight);
    correctionKnob.setBounds (leftWidth + rightWidth / 2 + 4, 4, juce::jmax (rightWidth - rightWidth / 2 - 8, 0),
                              knobHeight);

    const int e = juce::jmin (h, 66);
    const int top = (h - e) / 2;
    const int usable = leftWidth - juce::jmin (leftWidth, 10);
    const int caption = juce::jmin (usable, 46);

    const int firstRow = juce::jmin (e, 30);
    keyLabel.setBounds (0, top, caption, firstRow);
    keyBox.setBounds (caption, top, usable - caption, firstRow);

    const int rest = e - firstRow;
    const int gap = juce::jmin (rest, 6);
    const int secondRow = juce::jmin (rest - gap, 30);
    scaleLabel.setBounds (0, top + firstRow + gap, caption, secondRow);
    scaleBox.setBounds (caption, top + firstRow + gap, usable - caption, secondRow);
}
