#include "ui/views/CharacterContent.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/RotaryKnob.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ParameterValues.h"

namespace
{
} // namespace

CharacterContent::CharacterContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters)
{
    struct Band
    {
        juce::Slider& slider;
        juce::Label& label;
        const juce::String& parameterId;
        double minimum, maximum;
        const char* hoverText;
    };
    const Band bands[] = {
        {lowSlider, lowLabel, ParamIDs::characterLowGain, -12.0, 12.0, "Low band -- boosts or cuts low frequencies"},
        {midSlider, midLabel, ParamIDs::characterMidGain, -12.0, 12.0,
         "Mid band -- boosts or cuts midrange frequencies"},
        {highSlider, highLabel, ParamIDs::characterHighGain, -12.0, 12.0,
         "High band -- boosts or cuts high frequencies"},
        {airSlider, airLabel, ParamIDs::characterAirGain, 0.0, 100.0,
         "Air+ -- blends in a compressed, isolated high-frequency layer for crisp sparkle; drag to bottom to turn off"},
    };

    for (const auto& band : bands)
    {
        band.slider.setRange (band.minimum, band.maximum, 0.0);
        addAndMakeVisible (band.slider);
        enablePercentagePopup (band.slider);

        band.label.setFont (juce::Font (11.0f, juce::Font::plain));
        band.label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (band.label);

        bandAttachments.push_back (std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
            parameters, band.parameterId, band.slider));
        hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (band.slider, hoverTarget, band.hoverText));
        // 0 dB for the bands, 0 for Air+; asynchronous, so the attachment passes it on.
        auto& slider = band.slider;
        resets.push_back (std::make_unique<RightClickReset> (slider, [&slider]
                                                             { slider.setValue (0.0, juce::sendNotificationAsync); }));
    }

    cutRangeSlider.setRange (0.0, 1.0, 0.0);
    addAndMakeVisible (cutRangeSlider);
    enablePercentagePopup (cutRangeSlider);
    lowCutParameter = parameters.getParameter (ParamIDs::characterLowCut);
    highCutParameter = parameters.getParameter (ParamIDs::characterHighCut);
    cutFollower = std::make_unique<CutRangeFollower> (cutRangeSlider, lowCutParameter, highCutParameter);
    cutFollower->showParameters();
    cutRangeSlider.onValueChange = [this] { cutFollower->writeParameters(); };

    hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (
        cutRangeSlider, hoverTarget, "Low/High cut -- filters everything outside this range"));
    rangeReset = std::make_unique<RangeSliderRightClickReset> (cutRangeSlider, 0.0, 1.0);
    RightClickReset::keepSliderClicksForMenu (cutRangeSlider);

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

    vintageAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, ParamIDs::characterAirVintage, airCharacterSwitch);
    hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (
        airCharacterSwitch, hoverTarget,
        "Air+ character -- Modern: airier, isolates 12kHz+ with lighter compression. Vintage: crisper, isolates "
        "8kHz+ with heavier compression"));

    getThemeChangeBroadcaster().addChangeListener (this);
    applyThemeColours();
    startTimer (66);
}

CharacterContent::~CharacterContent()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
    rangeReset.reset();
}

void CharacterContent::closePopups()
{
    for (auto& reset : resets)
        reset->closePopup();
}

void CharacterContent::timerCallback()
{
    // The user's drag wins while the slider is held.
    if (!cutRangeSlider.isMouseButtonDown())
        cutFollower->followParameters();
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
