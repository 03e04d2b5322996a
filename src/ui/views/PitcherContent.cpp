/*
 * Builds the Pitcher panel, with two rotary knobs on the right half and two caption-and-selector
 * rows on the left. Every control is handed to a ControlTable that ties it to its parameter and
 * hover text, and the knobs also to MIDI learn. Selector items come from the static keyNames and
 * scaleNames lists. Caption colours come from lookAndFeelChanged, which the constructor also calls
 * once so the first paint uses them.
 */
#include "ui/views/PitcherContent.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

const juce::StringArray& PitcherContent::keyNames()
{
    // The function-local static is built on first call and shared by every caller: twelve names in
    // chromatic order from C.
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
    // Called directly because construction does not trigger the override.
    lookAndFeelChanged();

    using Kind = ControlTable::Kind;
    const auto midi = ControlTable::Learn::midi;
    // The selector rows give std::nullopt where the knob rows give their reset values of 35 and
    // 100.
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

void PitcherContent::lookAndFeelChanged()
{
    for (auto* label : {&keyLabel, &scaleLabel})
        label->setColour (juce::Label::textColourId, themeSecondaryTextColour());
}

void PitcherContent::setUpSelector (juce::Label& label, juce::ComboBox& box, const juce::StringArray& names)
{
    label.setJustificationType (juce::Justification::centredLeft);
    label.setFont (juce::Font (EditorLayout::Fonts::largeCaption, juce::Font::plain));
    addAndMakeVisible (label);

    // IDs start at 1, leaving 0 for no selection, so "C" is 1 and "B" is 12.
    box.addItemList (names, 1);
    // Keeps learned hotkeys reaching the editor after the box is clicked.
    keepKeyboardFocusAway (box);
    addAndMakeVisible (box);
}

void PitcherContent::closePopups()
{
    controls.closePopups();
}

void PitcherContent::resized()
{
    using namespace EditorLayout::PitcherPanel;
    const int w = getWidth(), h = getHeight();
    // On odd widths the left half is the larger: w=301 gives 151 on the left and 150 on the right.
    const int leftWidth = w - w / 2, rightWidth = w / 2;

    const int knobHeight = juce::jmax (h - 2 * knobInset, 0);
    // The knobs split the right half, each inset on every side, with widths clamped at zero.
    retuneKnob.setBounds (leftWidth + knobInset, knobInset, juce::jmax (rightWidth / 2 - 2 * knobInset, 0), knobHeight);
    correctionKnob.setBounds (leftWidth + rightWidth / 2 + knobInset, knobInset,
                              juce::jmax (rightWidth - rightWidth / 2 - 2 * knobInset, 0), knobHeight);

    // The two selector rows, centred in the height.
    const int rowsHeight = juce::jmin (h, selectorsHeight);
    // Offsets the two rows so they are vertically centred.
    const int top = (h - rowsHeight) / 2;
    const int usable = leftWidth - juce::jmin (leftWidth, selectorRightGap);
    const int caption = juce::jmin (usable, captionWidth);

    const int firstRow = juce::jmin (rowsHeight, selectorRowHeight);
    keyLabel.setBounds (0, top, caption, firstRow);
    keyBox.setBounds (caption, top, usable - caption, firstRow);

    // The second row gets what is left after the first row and the gap, each step clamped so a
    // short panel gives zero-height rows.
    const int rest = rowsHeight - firstRow;
    const int gap = juce::jmin (rest, selectorRowGap);
    const int secondRow = juce::jmin (rest - gap, selectorRowHeight);
    scaleLabel.setBounds (0, top + firstRow + gap, caption, secondRow);
    scaleBox.setBounds (caption, top + firstRow + gap, usable - caption, secondRow);
}
