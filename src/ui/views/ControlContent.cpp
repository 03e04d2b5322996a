#include "ui/views/ControlContent.h"

#include "core/ParamIDs.h"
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

    gateLabel.setFont (juce::Font (11.0f, juce::Font::plain));
    gateLabel.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (gateLabel);

    for (auto* button : {&gateButton, &aiButton})
    {
        button->setClickingTogglesState (true);
        button->setRadioGroupId (1);
        keepKeyboardFocusAway (*button);
        addAndMakeVisible (*button);
    }
    gateButton.setToggleState (true, juce::dontSendNotification);

    addAndMakeVisible (compressorKnob);
    colorBox.setLabel ("Color");
    colorBox.setRange (0.0, 100.0, 1.0);
    colorBox.setSuffix ("%");
    addAndMakeVisible (colorBox);

    deesserKnob.setLabelFontHeight (12.0f);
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
    if (accent.getAlpha() != 0)
        gateSlider.setColour (juce::Slider::rotarySliderFillColourId, accent);
    else
        gateSlider.removeColour (juce::Slider::rotarySliderFillColourId);
    repaint();
}

void ControlContent::resized()
{
    const int w = getWidth(), h = getHeight();

    // Gate column.
    const int c = juce::jmin (w, 34);
    const int l = juce::jmin (h, 14);
    gateLabel.setBounds (0, h - l, c, l);
    const int e = juce::jmax (juce::jmin (h - l, 28), 0);
    const int buttonWidth = juce::jmax (c - 4, 0);
    const int gateHeight = juce::jmin (e, 13);
    gateButton.setBounds (2, 0, buttonWidth, gateHeight);
    const int aiY = gateHeight + 2;
    aiButton.setBounds (2, aiY, buttonWidth, juce::jmax (e - aiY, 0));
    gateSlider.setBounds (2, e + 4, buttonWidth, juce::jmax (h - l - e - 8, 0));

    // A 100-pixel column centred right of the gate column.
    const int gap = juce::jmin (w - c, 6);
    const int r = w - c - gap;
    const int x = r > 12 ? c + gap + 6 + ((r - 12) - 100) / 2 : c + gap + 6 - 50;

    const int topHalf = h / 2;
    const int topBottom = topHalf - 6;
    colorBox.setBounds (x, topBottom - 24, 100, 24);
    compressorKnob.setBounds (x, 6, 100, juce::jmax (topBottom - 24 - 4 - 6, 0));

    const int bottomTop = topHalf + 6;
    const int bottomBottom = h - 6;
    freqBox.setBounds (x, bottomBottom - 24, 100, 24);
    deesserKnob.setBounds (x, bottomTop, 100, juce::jmax (bottomBottom - 24 - 4 - bottomTop, 0));
    // Level with the frequency box, and kept whole inside the panel.
    listenButton.setBounds (juce::jmin (x + 106, w - 30), bottomBottom - 24, 30, 24);
}
