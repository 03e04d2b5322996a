#include "ui/views/InstrumentContent.h"

#include <cmath>

#include "core/ParamIDs.h"
#include "ui/toolkit/InterfaceButtons.h"

namespace
{
constexpr const char* algorithmKnobHelp = "Meaning changes per algorithm -- see the knob's own label";

int clampAlgorithm (int algorithm)
{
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

InstrumentContent::InstrumentContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& tree,
                                      MidiLearnEngine& midiLearn)
    : parameters (tree)
{
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
    using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

    // No right-click menus on these two: their right button opens the section's page.
    addAndMakeVisible (eqButton);
    hoverAttachments.add (new HoverInfoAttachment (
        eqButton, hoverTarget, "Instrument EQ -- left-click to bypass, right-click to open (bands and presets)"));
    eqAttachment = std::make_unique<ButtonAttachment> (parameters, ParamIDs::instrumentEqActive, eqButton);
    addAndMakeVisible (preampButton);
    hoverAttachments.add (new HoverInfoAttachment (
        preampButton, hoverTarget,
        "Instrument Preamp -- left-click to bypass, right-click to open (amp-sim Gain/Bass/Mid/Treble/Level)"));
    preampAttachment = std::make_unique<ButtonAttachment> (parameters, ParamIDs::instrumentPreampActive, preampButton);

    const auto& names = getAlgorithmNames();
    for (int k = 0; k < names.size(); ++k)
        algorithmBox.addItem (names[k], k + 1);
    keepKeyboardFocusAway (algorithmBox);
    addAndMakeVisible (algorithmBox);

    // The selector shows what it finds now and the user's later choices; it is not attached.
    int algorithm = 0;
    if (auto* parameter = parameters.getParameter (ParamIDs::instrumentReverbAlgorithm))
    {
        const auto& range = parameter->getNormalisableRange();
        const float value =
            range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, parameter->getValue())));
        algorithm = clampAlgorithm ((int)std::round (value));
        algorithmBox.setSelectedItemIndex (algorithm, juce::dontSendNotification);
    }
    updateParamCaptions (algorithm);
    algorithmBox.onChange = [this] { algorithmChosen(); };

    for (auto* arrow : {&previousButton, &nextButton})
    {
        keepKeyboardFocusAway (*arrow);
        addAndMakeVisible (arrow);
    }
    previousButton.setTooltip ("Previous algorithm");
    previousButton.onClick = [this] { stepAlgorithm (-1); };
    nextButton.setTooltip ("Next algorithm");
    nextButton.onClick = [this] { stepAlgorithm (+1); };

    hoverAttachments.add (new HoverInfoAttachment (
        algorithmBox, hoverTarget,
        "Instrument reverb algorithm -- Room, Hall, Plate, Spring, Shimmer, Cloud, Bloom, Swell, or Lofi"));

    const struct
    {
        RotaryKnob& knob;
        const juce::String& paramID;
        double resetValue;
        const char* help;
    } knobs[] = {
        {decayKnob, ParamIDs::instrumentReverbDecay, 50.0, "Reverb decay time"},
        {mixKnob, ParamIDs::instrumentReverbMix, 20.0, "Instrument reverb -- wet/dry mix"},
        {firstKnob, ParamIDs::instrumentReverbParam1, 50.0, algorithmKnobHelp},
        {secondKnob, ParamIDs::instrumentReverbParam2, 50.0, algorithmKnobHelp},
        {thirdKnob, ParamIDs::instrumentReverbParam3, 50.0, algorithmKnobHelp},
    };
    for (size_t i = 0; i < std::size (knobs); ++i)
    {
        auto& knob = knobs[i].knob;
        knob.slider.setRange (0.0, 100.0, 0.0);
        addAndMakeVisible (knob);
        sliderAttachments[i] = std::make_unique<SliderAttachment> (parameters, knobs[i].paramID, knob.slider);
        const double resetValue = knobs[i].resetValue;
        auto* slider = &knob.slider;
        rightClickMenus.add (new RightClickReset (
            knob.slider, [slider, resetValue] { slider->setValue (resetValue, juce::sendNotificationAsync); },
            &midiLearn, knobs[i].paramID));
        // The attachment switched the double-click return back on.
        RightClickReset::keepSliderClicksForMenu (knob.slider);
        hoverAttachments.add (new HoverInfoAttachment (knob, hoverTarget, knobs[i].help));
    }
}

InstrumentContent::~InstrumentContent()
{
    rightClickMenus.clear();
    hoverAttachments.clear();
    preampAttachment.reset();
    eqAttachment.reset();
    for (auto it = sliderAttachments.rbegin(); it != sliderAttachments.rend(); ++it)
        it->reset();
}

void InstrumentContent::setFocusReturnTarget (juce::Component* component)
{
    for (auto* menu : rightClickMenus)
        menu->setFocusReturnTarget (component);
}

void InstrumentContent::closePopups()
{
    for (auto* menu : rightClickMenus)
        menu->closePopup();
}

void InstrumentContent::updateParamCaptions (int algorithm)
{
    const auto captions = getParamCaptions (algorithm);
    firstKnob.setLabelText (captions[0]);
    secondKnob.setLabelText (captions[1]);
    thirdKnob.setLabelText (captions[2]);
}

void InstrumentContent::algorithmChosen()
{
    const int chosen = algorithmBox.getSelectedItemIndex();
    if (auto* parameter = parameters.getParameter (ParamIDs::instrumentReverbAlgorithm))
    {
        const auto& range = parameter->getNormalisableRange();
        const float value = range.snapToLegalValue (juce::jlimit (range.start, range.end, (float)chosen));
        parameter->setValueNotifyingHost (range.convertTo0to1 (value));
    }
    updateParamCaptions (chosen < 0 ? 0 : chosen);
}

void InstrumentContent::stepAlgorithm (int step)
{
    const int n = algorithmBox.getNumItems();
    if (n == 0)
        return;
    const int current = algorithmBox.getSelectedItemIndex();
    // C++'s % keeps the dividend's sign, so -1 from the first item lands on the last.
    algorithmBox.setSelectedItemIndex ((n + ((current + step) % n)) % n, juce::sendNotificationSync);
}

void InstrumentContent::resized()
{
    const int W = getWidth(), H = getHeight();

    // Left column: the two bypass buttons and the algorithm row.
    const int columnWidth = juce::jmin (W, 140);
    const int C = juce::jmax (0, columnWidth - 8);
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
    int rowLeft = C;
    const int previousWidth = juce::jmin (rowLeft, 22);
    previousButton.setBounds (4, rowY, previousWidth, rowH);
    rowLeft -= previousWidth;
    rowLeft -= juce::jmin (rowLeft, 4);
    const int nextWidth = juce::jmin (rowLeft, 22);
    nextButton.setBounds (4 + C - nextWidth, rowY, nextWidth, rowH);
    rowLeft -= nextWidth;
    rowLeft -= juce::jmin (rowLeft, 4);
    algorithmBox.setBounds (4 + previousWidth + juce::jmin (C - previousWidth, 4), rowY, rowLeft, rowH);

    // Knob area: the rest of the width after a gap, inset by 4.
    const int gap = juce::jmax (0, juce::jmin (W - 140, 10));
    const int areaX = columnWidth + gap;
    const int areaWidth = juce::jmax (0, W - areaX);
    const juce::Rectangle<int> area (areaX + 4, 4, juce::jmax (0, areaWidth - 8), juce::jmax (0, H - 8));
    const int K = area.getWidth(), Hk = area.getHeight();

    const int topHeight = Hk / 2;
    const auto place = [] (RotaryKnob& knob, juce::Rectangle<int> cell) { knob.setBounds (cell.reduced (4)); };
    place (decayKnob, {area.getX(), area.getY(), K / 2, topHeight});
    place (mixKnob, {area.getX() + K / 2, area.getY(), K - K / 2, topHeight});
    const int bottomY = area.getY() + topHeight, bottomHeight = Hk - topHeight;
    place (firstKnob, {area.getX(), bottomY, K / 3, bottomHeight});
    place (secondKnob, {area.getX() + K / 3, bottomY, K / 3, bottomHeight});
    place (thirdKnob, {area.getX() + 2 * (K / 3), bottomY, K - 2 * (K / 3), bottomHeight});
}
