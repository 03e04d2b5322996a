/*
 * Builds the Control panel's controls, colours them from the theme and lays them out: a gate
 * column on the left with the Classic Gate and AI Denoise buttons and a vertical amount slider,
 * and a column to its right holding the compressor knob with its Color box above the de-esser knob
 * with its frequency box and Listen button. A control table binds the controls to their parameters
 * and tooltips, except Classic Gate, which has only a tooltip. A separate follower object is
 * handed the gate-mode parameter and the Classic Gate button. A theme listener reapplies colours
 * on every theme change.
 */
#include "ui/views/ControlContent.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

namespace
{
} // namespace

ControlContent::ControlContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters)
    : controls (parameters, &hoverTarget)
{
    addAndMakeVisible (gateSlider);
    enablePercentagePopup (gateSlider);

    gateLabel.setFont (juce::Font (EditorLayout::Fonts::caption, juce::Font::plain));
    gateLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (gateLabel);

    // Both buttons share radio group 1, so turning one on turns the other off.
    for (auto* button : {&gateButton, &aiButton})
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (1);
        keepKeyboardFocusAway (*button);
        addAndMakeVisible (*button);
    }
    // Classic Gate starts selected without sending a notification.
    gateButton.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (compressorKnob);
    colorBox.setLabel ("Color");
    // Color shows 0 to 100 % in whole steps, and Freq 2 to 12 kHz in 0.1 kHz steps.
    colorBox.setRange (0.0, 100.0, 1.0);
    colorBox.setSuffix ("%");
    addAndMakeVisible (colorBox);

    deesserKnob.setLabelFontHeight (EditorLayout::Fonts::largeCaption);
    addAndMakeVisible (deesserKnob);
    freqBox.setLabel ("Freq");
    freqBox.setRange (2.0, 12.0, 0.1);
    freqBox.setSuffix ("kHz");
    addAndMakeVisible (freqBox);

    listenButton.setClickingTogglesState (true);
    listenButton.setTooltip ("Listen -- solos the isolated de-esser frequency band");
    keepKeyboardFocusAway (listenButton);
    addAndMakeVisible (listenButton);

    using Kind = ControlTable::Kind;
    // Only AI Denoise is bound to the gate-mode parameter; Classic Gate is a hover-only row with
    // no parameter ID.
    controls.add ({
        {Kind::slider, gateSlider, ParamIDs::controlGateAmount,
         "Gate -- cuts background noise between phrases; drag to bottom to turn off", 0.0},
        {Kind::hoverOnly,
         gateButton,
         {},
         "Classic Gate -- a threshold gate that cuts noise in the silence between phrases",
         std::nullopt},
        {Kind::toggle, aiButton, ParamIDs::controlGateMode,
         "AI Denoise -- neural noise reduction that can suppress steady background noise even while you're "
         "talking; the Gate knob controls its blend amount. Needs a 48kHz sample rate",
         std::nullopt},
        {Kind::knob, compressorKnob, ParamIDs::controlCompressorMacro, "Compressor -- evens out loud and quiet moments",
         0.0},
        {Kind::valueBox, colorBox, ParamIDs::controlColorAmount,
         "Color -- blends in analog-style harmonic warmth; 0% is clean/transparent", colorResetValue},
        {Kind::knob, deesserKnob, ParamIDs::controlDeesserAmount, "De-esser -- tames harsh S/T sibilance", 0.0},
        {Kind::valueBox, freqBox, ParamIDs::controlDeesserFreq,
         "Frequency -- which range the de-esser targets. Drag, scroll, or double-click to type", freqResetHz,
         ValueUnit::hertz, ControlTable::Learn::none, 1000.0},
        {Kind::toggle, listenButton, ParamIDs::controlDeesserListen,
         "Listen -- solos the isolated frequency band so you can hear exactly what's being targeted", std::nullopt},
    });
    // Classic Gate has no parameter row of its own, so this object is given the gate-mode
    // parameter together with that button.
    gateModeFollower =
        std::make_unique<FirstModeSelector> (parameters.getParameter (ParamIDs::controlGateMode), gateButton);

    getThemeChangeBroadcaster().addChangeListener (this);
    applyThemeColours();
}

ControlContent::~ControlContent()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
}

void ControlContent::closePopups()
{
    controls.closePopups();
}

void ControlContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyThemeColours();
}

void ControlContent::applyThemeColours()
{
    const auto& theme = getTheme (getCurrentThemeIndex());
    gateLabel.setColour (juce::Label::textColourId, theme.textSecondary);
    for (auto* button : {&listenButton, &gateButton, &aiButton})
        button->setColour (juce::TextButton::buttonOnColourId, theme.buttonOn);

    const auto accent = moduleAccentColour (ThemedModule::control);
    compressorKnob.setAccentColour (accent);
    deesserKnob.setAccentColour (accent);
    // A transparent accent removes the slider's fill colour so the look-and-feel default shows.
    if (accent.getAlpha() != 0)
        gateSlider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    else
        gateSlider.removeColour (juce::Slider::rotarySliderFillColourId);
    repaint();
}

void ControlContent::resized()
{
    using namespace EditorLayout::ControlPanel;
    const int w = getWidth(), h = getHeight();

    // Gate column.
    const int gateWidth = juce::jmin (w, gateColumnWidth);
    const int captionHeight = juce::jmin (h, gateCaptionHeight);
    gateLabel.setBounds (0, h - captionHeight, gateWidth, captionHeight);
    // From the top down: Classic Gate, then AI Denoise after gateButtonGap, filling buttonsHeight;
    // the slider lies between the buttons and the caption at the bottom, with gateSliderGap above
    // and below it.
    const int buttonsHeight = juce::jmax (juce::jmin (h - captionHeight, gateButtonsHeight), 0);
    const int buttonWidth = juce::jmax (gateWidth - 2 * gateInset, 0);
    const int gateHeight = juce::jmin (buttonsHeight, gateButtonHeight);
    gateButton.setBounds (gateInset, 0, buttonWidth, gateHeight);
    const int aiY = gateHeight + gateButtonGap;
    aiButton.setBounds (gateInset, aiY, buttonWidth, juce::jmax (buttonsHeight - aiY, 0));
    gateSlider.setBounds (gateInset, buttonsHeight + gateSliderGap, buttonWidth,
                          juce::jmax (h - captionHeight - buttonsHeight - 2 * gateSliderGap, 0));

    // One knob column centred right of the gate column.
    const int gap = juce::jmin (w - gateWidth, columnGap);
    const int rest = w - gateWidth - gap;
    const int areaX = gateWidth + gap + columnPadding;
    // Say w is 300, the gate column 80, the gap 10, the padding 5 and the column 100: rest is 210
    // and areaX is 95, so x = 95 + (200 - 100) / 2 = 145. When rest can't hold both paddings, the
    // column is instead centred on areaX.
    const int x =
        rest > 2 * columnPadding ? areaX + ((rest - 2 * columnPadding) - columnWidth) / 2 : areaX - columnWidth / 2;

    // The panel splits at half height, with halfGap on each side; each value box sits at the
    // bottom of its half and its knob fills the space above it, minus knobBoxGap.
    const int topHalf = h / 2;
    const int topBottom = topHalf - halfGap;
    colorBox.setBounds (x, topBottom - valueBoxHeight, columnWidth, valueBoxHeight);
    compressorKnob.setBounds (x, edgeGap, columnWidth,
                              juce::jmax (topBottom - valueBoxHeight - knobBoxGap - edgeGap, 0));

    const int bottomTop = topHalf + halfGap;
    const int bottomBottom = h - edgeGap;
    freqBox.setBounds (x, bottomBottom - valueBoxHeight, columnWidth, valueBoxHeight);
    deesserKnob.setBounds (x, bottomTop, columnWidth,
                           juce::jmax (bottomBottom - valueBoxHeight - knobBoxGap - bottomTop, 0));
    // Level with the frequency box, and kept whole inside the panel.
    listenButton.setBounds (juce::jmin (x + columnWidth + listenGap, w - listenButtonWidth),
                            bottomBottom - valueBoxHeight, listenButtonWidth, valueBoxHeight);
}
