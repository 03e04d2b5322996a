/*
 * Builds the instrument strip. Every control is registered with a ControlTable row bound to its
 * parameter ID. The captions of the three algorithm knobs follow the chosen reverb algorithm: they
 * update in the algorithm row's onChosen callback and once at the end of construction, from
 * whatever the selector shows. The arrow buttons step through the selector with wrap-around and a
 * synchronous notification, so a step reaches the selector's listeners at once, as a user's choice
 * would. resized lays out a left column of fixed heights and a grid of knobs, two over three, and
 * never produces negative sizes.
 */
#include "ui/views/InstrumentContent.h"

#include <cmath>

#include "core/ParamIDs.h"
#include "ui/toolkit/InterfaceButtons.h"

namespace
{
// One shared tooltip for the three knobs whose meaning depends on the algorithm.
constexpr const char* algorithmKnobHelp = "Meaning changes per algorithm -- see the knob's own label";

int clampAlgorithm (int algorithm)
{
    // Example: -1 gives 0 (Room) and 12 gives 8 (Lofi).
    return juce::jlimit (0, InstrumentContent::getAlgorithmNames().size() - 1, algorithm);
}
} // namespace

const juce::StringArray& InstrumentContent::getAlgorithmNames()
{
    static const juce::StringArray names{"Room",  "Hall",  "Plate", "Spring", "Shimmer",
                                         "Cloud", "Bloom", "Swell", "Lofi"};
    return names;
}

std::array<juce::String, 3> InstrumentContent::getParamCaptions (int algorithm)
{
    // Cases 0 to 2 (Room, Hall, Plate) fall to the default, HP, LP and Drift, the same captions
    // the knobs are built with.
    switch (clampAlgorithm (algorithm))
    {
    case 3:
        return {"HP", "LP", "Dwell"};
    case 4:
        return {"HP", "Pitch", "Amount"};
    case 5:
        return {"HP", "LP", "Diffusion"};
    case 6:
        return {"HP", "LP", "Length"};
    case 7:
        return {"HP", "LP", "RiseTime"};
    case 8:
        return {"Sample", "Noise", "Drift"};
    default:
        return {"HP", "LP", "Drift"};
    }
}

InstrumentContent::InstrumentContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                                      MidiLearnEngine& midiLearn)
    : controls (parameters, &hoverTarget, &midiLearn)
{
    addAndMakeVisible (eqButton);
    addAndMakeVisible (preampButton);

    // Item id is the index plus one, so the selected index matches the parameter's value.
    const auto& names = getAlgorithmNames();
    for (int k = 0; k < names.size(); ++k)
        algorithmBox.addItem (names[k], k + 1);
    keepKeyboardFocusAway (algorithmBox);
    addAndMakeVisible (algorithmBox);

    for (auto* arrow : {&previousButton, &nextButton})
    {
        keepKeyboardFocusAway (*arrow);
        addAndMakeVisible (arrow);
    }
    previousButton.setTooltip ("Previous algorithm");
    previousButton.onClick = [this] { stepAlgorithm (-1); };
    nextButton.setTooltip ("Next algorithm");
    nextButton.onClick = [this] { stepAlgorithm (+1); };

    for (auto* knob : {&decayKnob, &mixKnob, &firstKnob, &secondKnob, &thirdKnob})
        addAndMakeVisible (knob);

    // No right-click menus on the two bypass buttons: their right button opens the section's page.
    // The selector shows what it finds now and the user's later choices.
    using Kind = ControlTable::Kind;
    // none is for rows with no reset value, the toggles and the selector.
    const auto none = std::nullopt;
    const auto percent = ValueUnit::percent;
    const auto midi = ControlTable::Learn::midi;
    ControlTable::Row algorithmRow{
        Kind::selector, algorithmBox, ParamIDs::instrumentReverbAlgorithm,
        "Instrument reverb algorithm -- Room, Hall, Plate, Spring, Shimmer, Cloud, Bloom, Swell, or Lofi", none};
    // A negative index (nothing selected) shows the first algorithm's captions.
    algorithmRow.onChosen = [this] (int chosen) { updateParamCaptions (chosen < 0 ? 0 : chosen); };
    controls.add ({
        {Kind::toggle, eqButton, ParamIDs::instrumentEqActive,
         "Instrument EQ -- left-click to bypass, right-click to open (bands and presets)", none},
        {Kind::toggle, preampButton, ParamIDs::instrumentPreampActive,
         "Instrument Preamp -- left-click to bypass, right-click to open (amp-sim Gain/Bass/Mid/Treble/Level)", none},
        algorithmRow,
        {Kind::knob, decayKnob, ParamIDs::instrumentReverbDecay, "Reverb decay time", 50.0, percent, midi},
        {Kind::knob, mixKnob, ParamIDs::instrumentReverbMix, "Instrument reverb -- wet/dry mix", 20.0, percent, midi},
        {Kind::knob, firstKnob, ParamIDs::instrumentReverbParam1, algorithmKnobHelp, 50.0, percent, midi},
        {Kind::knob, secondKnob, ParamIDs::instrumentReverbParam2, algorithmKnobHelp, 50.0, percent, midi},
        {Kind::knob, thirdKnob, ParamIDs::instrumentReverbParam3, algorithmKnobHelp, 50.0, percent, midi},
    });
    // The selector may have nothing selected yet; jmax maps -1 to Room's captions.
    updateParamCaptions (juce::jmax (algorithmBox.getSelectedItemIndex(), 0));
}

InstrumentContent::~InstrumentContent() = default;

void InstrumentContent::setFocusReturnTarget (juce::Component* component)
{
    controls.setFocusReturnTarget (component);
}

void InstrumentContent::closePopups()
{
    controls.closePopups();
}

void InstrumentContent::updateParamCaptions (int algorithm)
{
    const auto captions = getParamCaptions (algorithm);
    firstKnob.setLabelText (captions[0]);
    secondKnob.setLabelText (captions[1]);
    thirdKnob.setLabelText (captions[2]);
}

void InstrumentContent::stepAlgorithm (int step)
{
    const int n = algorithmBox.getNumItems();
    // An empty box would mean a modulo by zero below.
    if (n == 0)
        return;
    // Example with 9 items: from 0, step -1 gives (9 + (-1 % 9)) % 9 = 8. With nothing selected
    // (-1), step +1 gives 0 and step -1 gives 7.
    const int current = algorithmBox.getSelectedItemIndex();
    // C++'s % keeps the dividend's sign, so -1 from the first item lands on the last.
    algorithmBox.setSelectedItemIndex ((n + ((current + step) % n)) % n, juce::sendNotificationSync);
}

void InstrumentContent::resized()
{
    const int W = getWidth(), H = getHeight();

    // Left column: the two bypass buttons and the algorithm row.
    const int columnWidth = juce::jmin (W, 140);
    // C is the column's inner width, with 4 px off each side.
    const int C = juce::jmax (0, columnWidth - 8);
    // left is the remaining vertical space. take hands out min(wanted, left), so on a short panel
    // later items get height 0 rather than negative. For H = 60: left 52, EQ 32, gap 8, preamp 12,
    // and everything after that 0.
    int left = juce::jmax (0, H - 8);
    int y = 4;
    const auto take = [&left, &y] (int wanted)
    {
        const int height = juce::jmin (wanted, left);
        const int top = y;
        y += height;
        left -= height;
        return std::pair<int, int> (top, height);
    };

    auto [eqY, eqH] = take (32);
    eqButton.setBounds (4, eqY, C, eqH);
    take (8);
    auto [preampY, preampH] = take (32);
    preampButton.setBounds (4, preampY, C, preampH);
    take (10);
    auto [rowY, rowH] = take (22);
    // Each arrow takes up to 22 px from one end, with a 4 px gap next to it, and the box gets the
    // rest. For C = 132 that is 22 + 4 + 22 + 4, leaving 80 for the box.
    int rowLeft = C;
    const int previousWidth = juce::jmin (rowLeft, 22);
    previousButton.setBounds (4, rowY, previousWidth, rowH);
    rowLeft -= previousWidth;
    rowLeft -= juce::jmin (rowLeft, 4);
    const int nextWidth = juce::jmin (rowLeft, 22);
    nextButton.setBounds (4 + C - nextWidth, rowY, nextWidth, rowH);
    rowLeft -= nextWidth;
    rowLeft -= juce::jmin (rowLeft, 4);
    // The box starts after the left arrow and its gap; in the example, at 4 + 22 + 4 = 30.
    algorithmBox.setBounds (4 + previousWidth + juce::jmin (C - previousWidth, 4), rowY, rowLeft, rowH);

    // Knob area: the rest of the width after a gap, inset by 4.
    const int gap = juce::jmax (0, juce::jmin (W - 140, 10));
    // The gap before the knobs is up to 10 px and shrinks to 0 as the width drops to 140; W = 145
    // gives a gap of 5.
    const int areaX = columnWidth + gap;
    const int areaWidth = juce::jmax (0, W - areaX);
    const juce::Rectangle<int> area (areaX + 4, 4, juce::jmax (0, areaWidth - 8), juce::jmax (0, H - 8));
    const int K = area.getWidth(), Hk = area.getHeight();

    // Top row: two half-width cells. Bottom row: three thirds. The last cell in each row takes
    // what the division leaves; for K = 100 the cells are 50/50 and 33/33/34.
    const int topHeight = Hk / 2;
    // Each knob sits 4 px inside its cell.
    const auto place = [] (RotaryKnob& knob, juce::Rectangle<int> cell) { knob.setBounds (cell.reduced (4)); };
    place (decayKnob, {area.getX(), area.getY(), K / 2, topHeight});
    place (mixKnob, {area.getX() + K / 2, area.getY(), K - K / 2, topHeight});
    const int bottomY = area.getY() + topHeight, bottomHeight = Hk - topHeight;
    place (firstKnob, {area.getX(), bottomY, K / 3, bottomHeight});
    place (secondKnob, {area.getX() + K / 3, bottomY, K / 3, bottomHeight});
    place (thirdKnob, {area.getX() + 2 * (K / 3), bottomY, K - 2 * (K / 3), bottomHeight});
}
