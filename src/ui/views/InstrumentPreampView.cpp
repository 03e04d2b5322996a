/*
 * Builds the preamp page's five knobs, binds each one to its parameter through the page's control
 * table, and lays them out in a single row of equal columns. The constructor does all the wiring,
 * so resized and paint only place and fill.
 */
#include "ui/views/InstrumentPreampView.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/Theme.h"

InstrumentPreampView::InstrumentPreampView (juce::AudioProcessorValueTreeState& parameters)
    : controls (parameters, nullptr)
{
    setOpaque (true);

    for (auto* knob : getKnobs())
    {
        addAndMakeVisible (knob);
        // The page's fill is the same in every theme; the captions must read on it.
        knob->setCaptionSurface ([] { return plainSurface (juce::Colour (fillColour)); });
    }

    // 0 is every one of these parameters' default.
    using Kind = ControlTable::Kind;
    const auto dB = ValueUnit::decibels;
    // Each row binds a knob to a parameter ID with 0 as its RESET value; Gain is shown as a
    // percent and the four tone knobs in decibels.
    controls.add ({
        {Kind::knob, gainKnob, ParamIDs::instrumentPreampGain, {}, 0.0, ValueUnit::percent},
        {Kind::knob, bassKnob, ParamIDs::instrumentPreampBass, {}, 0.0, dB},
        {Kind::knob, midKnob, ParamIDs::instrumentPreampMid, {}, 0.0, dB},
        {Kind::knob, trebleKnob, ParamIDs::instrumentPreampTreble, {}, 0.0, dB},
        {Kind::knob, levelKnob, ParamIDs::instrumentPreampLevel, {}, 0.0, dB},
    });
}

InstrumentPreampView::~InstrumentPreampView() = default;

void InstrumentPreampView::closePopups()
{
    controls.closePopups();
}

void InstrumentPreampView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (fillColour));
}

void InstrumentPreampView::resized()
{
    using namespace EditorLayout::InstrumentPreampPage;
    const int innerWidth = juce::jmax (0, getWidth() - 2 * margin);
    const int columnWidth = innerWidth / columns;
    const int knobHeight = juce::jmax (0, getHeight() - 2 * knobTop);

    // Equal columns; what the division leaves stays empty at the right.
    int used = 0;
    for (auto* knob : getKnobs())
    {
        // Clamping to what remains of the inner width stops a knob from reaching past the right
        // margin. For example, with an inner width of 1003 and 5 columns, every column is 200 and
        // 3 pixels stay empty.
        const int column = juce::jmin (columnWidth, innerWidth - used);
        knob->setBounds (margin + used + columnPadding, knobTop, juce::jmax (0, column - 2 * columnPadding),
                         knobHeight);
        used += column;
    }
}
