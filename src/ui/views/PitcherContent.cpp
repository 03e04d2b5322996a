#include "ui/views/PitcherContent.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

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

PitcherContent::PitcherContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                                MidiLearnEngine& midiLearn)
    : controls (parameters, &hoverTarget, &midiLearn)
{
    addAndMakeVisible (retuneKnob);
    addAndMakeVisible (correctionKnob);
    setUpSelector (keyLabel, keyBox, keyNames());
    setUpSelector (scaleLabel, scaleBox, scaleNames());

    using Kind = ControlTable::Kind;
    const auto midi = ControlTable::Learn::midi;
    controls.add ({
        {Kind::knob, retuneKnob, ParamIDs::pitcherRetuneSpeed,
         "How quickly detected pitch snaps to the target note -- slow is natural, fast is the classic robotic "
         "Auto-Tune effect",
         retuneResetValue, ValueUnit::percent, midi},
        {Kind::knob, correctionKnob, ParamIDs::pitcherCorrectionAmount,
         "How much of the detected pitch error gets corrected -- 0% is off/natural, 100% is full correction to the "
         "target note",
         correctionResetValue, ValueUnit::percent, midi},
        {Kind::selector, keyBox, ParamIDs::pitcherKey, "Pitcher's target key", std::nullopt},
        {Kind::selector, scaleBox, ParamIDs::pitcherScale, "Pitcher's target scale", std::nullopt},
    });
}

PitcherContent::~PitcherContent() = default;

void PitcherContent::setUpSelector (juce::Label& label, juce::ComboBox& box, const juce::StringArray& names)
{
    // The caption colour is taken once: this panel does not follow theme changes.
    label.setJustificationType (juce::Justification::centredLeft);
    label.setColour (juce::Label::textColourId, themeSecondaryTextColour());
    label.setFont (juce::Font (12.0f, juce::Font::plain));
    addAndMakeVisible (label);

    box.addItemList (names, 1);
    keepKeyboardFocusAway (box);
    addAndMakeVisible (box);
}

void PitcherContent::closePopups()
{
    controls.closePopups();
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
