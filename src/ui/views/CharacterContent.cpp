#include "ui/views/CharacterContent.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/RotaryKnob.h"
#include "ui/toolkit/Theme.h"

namespace
{
} // namespace

CharacterContent::CharacterContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters)
    : controls (parameters, &hoverTarget)
{
    for (size_t band = 0; band < 4; ++band)
    {
        auto& slider = *getBandSliders()[band];
        addAndMakeVisible (slider);
        enablePercentagePopup (slider);
        auto& label = *getBandLabels()[band];
        label.setFont (juce::Font (11.0f, juce::Font::plain));
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    addAndMakeVisible (cutRangeSlider);
    enablePercentagePopup (cutRangeSlider);
    for (auto* label : {&lowCutLabel, &highCutLabel})
    {
        label->setFont (juce::Font (11.0f, juce::Font::plain));
        addAndMakeVisible (*label);
    }
    lowCutLabel.setJustificationType (juce::Justification::centredLeft);
    highCutLabel.setJustificationType (juce::Justification::centredRight);

    addAndMakeVisible (airCharacterSwitch);
    for (auto* label : {&modernLabel, &vintageLabel})
    {
        label->setFont (juce::Font (13.0f, juce::Font::bold));
        label->setBorderSize (juce::BorderSize<int> (0));
        label->setMinimumHorizontalScale (1.0f);
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    // 0 dB for the bands, 0 for Air+; each cut thumb back to its end.
    using Kind = ControlTable::Kind;
    const auto dB = ValueUnit::decibels;
    controls.add ({
        {Kind::slider, lowSlider, ParamIDs::characterLowGain, "Low band -- boosts or cuts low frequencies", 0.0, dB},
        {Kind::slider, midSlider, ParamIDs::characterMidGain, "Mid band -- boosts or cuts midrange frequencies", 0.0,
         dB},
        {Kind::slider, highSlider, ParamIDs::characterHighGain, "High band -- boosts or cuts high frequencies", 0.0,
         dB},
        {Kind::slider, airSlider, ParamIDs::characterAirGain,
         "Air+ -- blends in a compressed, isolated high-frequency layer for crisp sparkle; drag to bottom to turn "
         "off",
         0.0},
        {Kind::cutRange, cutRangeSlider, ParamIDs::characterLowCut,
         "Low/High cut -- filters everything outside this range", 0.0, ValueUnit::cutFrequency,
         ControlTable::Learn::none, 1.0, ParamIDs::characterHighCut, 1.0},
        {Kind::toggle, airCharacterSwitch, ParamIDs::characterAirVintage,
         "Air+ character -- Modern: airier, isolates 12kHz+ with lighter compression. Vintage: crisper, isolates "
         "8kHz+ with heavier compression",
         std::nullopt},
    });

    getThemeChangeBroadcaster().addChangeListener (this);
    applyThemeColours();
}

CharacterContent::~CharacterContent()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
}

void CharacterContent::closePopups()
{
    controls.closePopups();
}

void CharacterContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyThemeColours();
}

void CharacterContent::applyThemeColours()
{
    const auto secondary = themeSecondaryTextColour();
    for (auto* label : getBandLabels())
        label->setColour (juce::Label::textColourId, secondary);
    for (auto* label : {&lowCutLabel, &highCutLabel, &modernLabel, &vintageLabel})
        label->setColour (juce::Label::textColourId, secondary);

    const auto accent = moduleAccentColour (ThemedModule::character);
    for (auto* slider : getBandSliders())
    {
        if (accent.getAlpha() != 0)
            slider->setColour (juce::Slider::rotarySliderFillColourId, accent);
        else
            slider->removeColour (juce::Slider::rotarySliderFillColourId);
    }
    repaint();
}

void CharacterContent::paint (juce::Graphics& g)
{
    g.setColour (themeDimTextColour());
    g.drawLine (separatorLine, 1.0f);
}

void CharacterContent::resized()
{
    const int w = getWidth(), h = getHeight();
    // The bottom 102 pixels hold the voicing and cut controls.
    const int c = h - 102;

    const int q = w / 4;
    const auto sliders = getBandSliders();
    const auto labels = getBandLabels();
    for (int i = 0; i < 4; ++i)
    {
        const int x = i * q;
        const int columnWidth = i < 3 ? q : w - 3 * q;
        labels[(size_t)i]->setBounds (x, c - 14, columnWidth, 14);
        sliders[(size_t)i]->setBounds (x + 8, 0, columnWidth > 16 ? columnWidth - 16 : 0, juce::jmax (c - 14, 0));
    }

    // Voicing under the Air+ column.
    const int a = juce::jmin (w, 3 * q);
    const int s = juce::jmax (w - a - 8, 0);
    modernLabel.setBounds (a + 4, c + 2, s / 2, 16);
    vintageLabel.setBounds (a + 4 + s / 2, c + 2, s - s / 2, 16);
    airCharacterSwitch.setBounds (a + 4, c + 25, s, 26);
    separatorLine = {(float)(modernLabel.getRight() + 4), (float)(c + 10), (float)(vintageLabel.getX() - 4),
                     (float)(c + 10)};

    lowCutLabel.setBounds (0, c + 64, w / 2, 14);
    highCutLabel.setBounds (w / 2, c + 64, w - w / 2, 14);
    cutRangeSlider.setBounds (0, c + 78, w, 24);
}
