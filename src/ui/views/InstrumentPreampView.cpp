#include "ui/views/InstrumentPreampView.h"

#include "core/ParamIDs.h"

InstrumentPreampView::InstrumentPreampView (juce::AudioProcessorValueTreeState& parameters)
    : controls (parameters, nullptr)
{
    setOpaque (true);

    for (auto* knob : getKnobs())
        addAndMakeVisible (knob);

    // 0 is every one of these parameters' default.
    using Kind = ControlTable::Kind;
    const auto dB = ValueUnit::decibels;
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
    const int W = getWidth(), H = getHeight();
    const int A = juce::jmax (0, W - 32);
    const int G = A / 5;
    const int knobHeight = juce::jmax (0, H - 64);

    // Five equal columns; what A leaves over after five stays empty at the right.
    int used = 0;
    for (auto* knob : getKnobs())
    {
        const int column = juce::jmin (G, A - used);
        knob->setBounds (16 + used + 16, 32, juce::jmax (0, column - 32), knobHeight);
        used += column;
    }
}
