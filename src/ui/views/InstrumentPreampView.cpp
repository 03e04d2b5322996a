#include "ui/views/InstrumentPreampView.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/Theme.h"

InstrumentPreampView::InstrumentPreampView (juce::AudioProcessorValueTreeState& parameters)
{
    setOpaque (true);

    const auto knobs = getKnobs();
    const std::array<juce::String, 5> ids{ParamIDs::instrumentPreampGain, ParamIDs::instrumentPreampBass,
                                          ParamIDs::instrumentPreampMid, ParamIDs::instrumentPreampTreble,
                                          ParamIDs::instrumentPreampLevel};

    for (size_t i = 0; i < knobs.size(); ++i)
    {
        auto& slider = knobs[i]->slider;
        if (i == 0)
        {
            slider.setRange (0.0, 100.0, 0.0);
        }
        else
        {
            slider.setRange (-12.0, 12.0, 0.0);
            slider.setTextValueSuffix ("dB");
            slider.setNumDecimalPlacesToDisplay (1);
        }
        addAndMakeVisible (knobs[i]);
        // The page's fill is the same in every theme; the captions must read on it.
        knobs[i]->setCaptionSurface ([] { return plainSurface (juce::Colour (fillColour)); });
        attachments[i] =
            std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (parameters, ids[i], slider);
        // 0 is every one of these parameters' default.
        auto* target = &slider;
        rightClickMenus.add (
            new RightClickReset (slider, [target] { target->setValue (0.0, juce::sendNotificationAsync); }));
        // The attachment switched the double-click return back on.
        RightClickReset::keepSliderClicksForMenu (slider);
    }
}

InstrumentPreampView::~InstrumentPreampView()
{
    rightClickMenus.clear();
    for (auto it = attachments.rbegin(); it != attachments.rend(); ++it)
        it->reset();
}

void InstrumentPreampView::closePopups()
{
    for (auto* menu : rightClickMenus)
        menu->closePopup();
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
        const int column = juce::jmin (columnWidth, innerWidth - used);
        knob->setBounds (margin + used + columnPadding, knobTop, juce::jmax (0, column - 2 * columnPadding),
                         knobHeight);
        used += column;
    }
}
