/*
 * Builds the Character panel's controls, colours them from the theme and lays them out. The four
 * band sliders and their captions share a fixed order, so the same index pairs a slider with its
 * label. The control table binds each slider, the two-thumb cut slider and the voicing switch to
 * their parameters with tooltips and reset values. A theme listener reapplies colours on every
 * theme change, and resized computes the separator line that paint draws.
 */
#include "ui/views/CharacterContent.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/RotaryKnob.h"
#include "ui/toolkit/Theme.h"

namespace
{
} // namespace

CharacterContent::CharacterContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters)
    : controls (parameters, &hoverTarget)
{
    // Index 3 is the Air+ column, which resized also uses to place the voicing switch.
    for (size_t band = 0; band < 4; ++band)
    {
        auto& slider = *getBandSliders()[band];
        addAndMakeVisible (slider);
        enablePercentagePopup (slider);
        auto& label = *getBandLabels()[band];
        label.setFont (juce::Font (EditorLayout::Fonts::caption, juce::Font::plain));
        label.setJustificationType (juce::Justification::centred);
        addAndMakeVisible (label);
    }

    addAndMakeVisible (cutRangeSlider);
    enablePercentagePopup (cutRangeSlider);
    for (auto* label : {&lowCutLabel, &highCutLabel})
    {
        label->setFont (juce::Font (EditorLayout::Fonts::caption, juce::Font::plain));
        addAndMakeVisible (*label);
    }
    // Each cut caption hugs the end of the slider whose thumb it names.
    lowCutLabel.setJustificationType (juce::Justification::centredLeft);
    highCutLabel.setJustificationType (juce::Justification::centredRight);

    addAndMakeVisible (airCharacterSwitch);
    for (auto* label : {&modernLabel, &vintageLabel})
    {
        label->setFont (juce::Font (EditorLayout::Fonts::airCharacterName, juce::Font::bold));
        label->setBorderSize (juce::BorderSize<int> (0));
        // A minimum scale of 1 stops the single-letter captions from being squeezed sideways.
        label->setMinimumHorizontalScale (1.0f);
        label->setJustificationType (juce::Justification::centred);
        addAndMakeVisible (*label);
    }

    // 0 dB for the bands, 0 for Air+; each cut thumb back to its end.
    using Kind = ControlTable::Kind;
    const auto dB = ValueUnit::decibels;
    // The cut row binds both the low and high cut parameters to one slider with learn off, and the
    // voicing switch has no reset value.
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

    // Paired with the removal in the destructor.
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
        // A fully transparent accent means the theme gives this module no colour, so the fill
        // colour is removed and the slider falls back to its look-and-feel colour.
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
    // The line is recomputed in resized and stays degenerate until the first layout.
    g.drawLine (separatorLine, 1.0f);
}

void CharacterContent::resized()
{
    using namespace EditorLayout::CharacterPanel;
    const int w = getWidth(), h = getHeight();
    // The bands fill everything above a strip of bottomHeight that holds the voicing switch and
    // the cut slider.
    const int bandsBottom = h - bottomHeight;

    const int bandWidth = w / bandColumns;
    const auto sliders = getBandSliders();
    const auto labels = getBandLabels();
    for (int i = 0; i < bandColumns; ++i)
    {
        const int x = i * bandWidth;
        // The last column takes what the division leaves.
        const int columnWidth = i < bandColumns - 1 ? bandWidth : w - (bandColumns - 1) * bandWidth;
        labels[(size_t)i]->setBounds (x, bandsBottom - bandLabelHeight, columnWidth, bandLabelHeight);
        // Sliders are inset by the padding on both sides and end above their caption; both sizes
        // clamp at zero on a tiny panel.
        sliders[(size_t)i]->setBounds (x + bandSliderPadding, 0,
                                       columnWidth > 2 * bandSliderPadding ? columnWidth - 2 * bandSliderPadding : 0,
                                       juce::jmax (bandsBottom - bandLabelHeight, 0));
    }

    // Voicing under the Air+ column.
    const int airX = juce::jmin (w, (bandColumns - 1) * bandWidth);
    // The switch is inset on both sides inside the Air+ column.
    const int switchWidth = juce::jmax (w - airX - 2 * voicingInset, 0);
    const int captionY = bandsBottom + voicingCaptionTop;
    modernLabel.setBounds (airX + voicingInset, captionY, switchWidth / 2, voicingCaptionHeight);
    // The odd pixel goes to V: a switch 61 wide gives M 30 and V 31.
    vintageLabel.setBounds (airX + voicingInset + switchWidth / 2, captionY, switchWidth - switchWidth / 2,
                            voicingCaptionHeight);
    airCharacterSwitch.setBounds (airX + voicingInset, bandsBottom + switchTop, switchWidth, switchHeight);
    const auto separatorY = (float)(bandsBottom + separatorTop);
    // The separator runs between the M and V captions, stopping separatorGap short of each.
    separatorLine = {(float)(modernLabel.getRight() + separatorGap), separatorY,
                     (float)(vintageLabel.getX() - separatorGap), separatorY};

    // The cut captions and slider sit below the voicing area and span the full width.
    const int cutCaptionY = bandsBottom + voicingHeight;
    lowCutLabel.setBounds (0, cutCaptionY, w / 2, cutCaptionHeight);
    highCutLabel.setBounds (w / 2, cutCaptionY, w - w / 2, cutCaptionHeight);
    cutRangeSlider.setBounds (0, cutCaptionY + cutCaptionHeight, w, cutSliderHeight);
}
