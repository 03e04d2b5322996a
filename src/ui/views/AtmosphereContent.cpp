#include "ui/views/AtmosphereContent.h"

#include <cmath>

#include "core/ParamIDs.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"
#include "ui/toolkit/ParameterValues.h"

namespace
{
constexpr juce::uint32 switchOnColour = 0xFF1D9E75;

void setUpDucking (juce::Slider& slider, juce::Label& label)
{
    slider.setRange (0.0, 100.0, 0.0);
    slider.setPopupDisplayEnabled (false, false, nullptr, 2000);
    label.setFont (juce::Font (11.0f, juce::Font::plain));
    label.setJustificationType (juce::Justification::centred);
}

void showDucking (const juce::Slider& slider, juce::Label& label)
{
    // Truncated: the label never claims more ducking than is set.
    label.setText ("Ducking  " + juce::String ((int)slider.getValue()) + "%", juce::dontSendNotification);
}

int roundHalfAway (float value)
{
    return (int)std::lround (value);
}
} // namespace

AtmosphereContent::AtmosphereContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                                      LevelFeed reverbIn, LevelFeed reverbDucking, LevelFeed reverbOut,
                                      LevelFeed delayIn, LevelFeed delayDucking, LevelFeed delayOut)
    : reverbInFeed (std::move (reverbIn)), reverbDuckingFeed (std::move (reverbDucking)),
      reverbOutFeed (std::move (reverbOut)), delayInFeed (std::move (delayIn)),
      delayDuckingFeed (std::move (delayDucking)), delayOutFeed (std::move (delayOut))
{
    addAndMakeVisible (reverbMeter);
    addAndMakeVisible (delayMeter);

    for (auto* button : {&reverbOnButton, &delayOnButton, &stereoButton})
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (switchOnColour));
        keepKeyboardFocusAway (*button);
    }

    // Reverb column.
    addAndMakeVisible (reverbOnButton);
    reverbKnob.slider.setRange (0.0, 100.0, 0.0);
    addAndMakeVisible (reverbKnob);
    decayBox.setLabel ("Decay");
    decayBox.setRange (0.1, 10.0, 0.1);
    decayBox.setSuffix ("s");
    addAndMakeVisible (decayBox);

    reverbAttachment =
        std::make_unique<SliderAttachment> (parameters, ParamIDs::atmosphereReverbAmount, reverbKnob.slider);
    reverbOnAttachment = std::make_unique<ButtonAttachment> (parameters, ParamIDs::atmosphereReverbOn, reverbOnButton);
    decayParameter = parameters.getParameter (ParamIDs::atmosphereReverbDecay);
    if (decayParameter != nullptr)
        decayBox.setValue (readParameterValue (*decayParameter), false);
    decayBox.onValueChange = [this] { writeParameterValue (decayParameter, decayBox.value); };

    setUpDucking (reverbDuckingSlider, reverbDuckingLabel);
    addAndMakeVisible (reverbDuckingSlider);
    reverbDuckingAttachment =
        std::make_unique<SliderAttachment> (parameters, ParamIDs::atmosphereReverbDucking, reverbDuckingSlider);
    addAndMakeVisible (reverbDuckingLabel);
    reverbDuckingSlider.onValueChange = [this] { showDucking (reverbDuckingSlider, reverbDuckingLabel); };
    reverbDuckingSlider.onValueChange();

    // Delay column.
    addAndMakeVisible (delayOnButton);
    delayKnob.slider.setRange (0.0, 100.0, 0.0);
    addAndMakeVisible (delayKnob);
    delayAttachment =
        std::make_unique<SliderAttachment> (parameters, ParamIDs::atmosphereDelayAmount, delayKnob.slider);
    delayOnAttachment = std::make_unique<ButtonAttachment> (parameters, ParamIDs::atmosphereDelayOn, delayOnButton);

    rateBox.setLabel ("Rate");
    rateBox.setChoices ({"1/2", "1/4", "1/8", "1/16"});
    addAndMakeVisible (rateBox);
    rateParameter = parameters.getParameter (ParamIDs::atmosphereDelayRate);
    if (rateParameter != nullptr)
        rateBox.setSelectedIndex (roundHalfAway (readParameterValue (*rateParameter)), false);
    rateBox.onValueChange = [this] { writeParameterValue (rateParameter, rateBox.selectedIndex); };

    stereoButton.setTooltip ("Stereo -- spreads delay repeats across left/right instead of centered");
    addAndMakeVisible (stereoButton);
    stereoAttachment = std::make_unique<ButtonAttachment> (parameters, ParamIDs::atmosphereDelayStereo, stereoButton);

    setUpDucking (delayDuckingSlider, delayDuckingLabel);
    addAndMakeVisible (delayDuckingSlider);
    delayDuckingAttachment =
        std::make_unique<SliderAttachment> (parameters, ParamIDs::atmosphereDelayDucking, delayDuckingSlider);
    addAndMakeVisible (delayDuckingLabel);
    delayDuckingSlider.onValueChange = [this] { showDucking (delayDuckingSlider, delayDuckingLabel); };
    delayDuckingSlider.onValueChange();

    // Cut of both sends.
    cutRangeSlider.setRange (0.0, 1.0, 0.0);
    addAndMakeVisible (cutRangeSlider);
    enablePercentagePopup (cutRangeSlider);
    lowCutParameter = parameters.getParameter (ParamIDs::atmosphereLowCut);
    highCutParameter = parameters.getParameter (ParamIDs::atmosphereHighCut);
    cutFollower = std::make_unique<CutRangeFollower> (cutRangeSlider, lowCutParameter, highCutParameter);
    cutFollower->showParameters();
    cutRangeSlider.onValueChange = [this] { cutFollower->writeParameters(); };

    for (auto* label : {&lowCutLabel, &highCutLabel})
    {
        label->setFont (juce::Font (11.0f, juce::Font::plain));
        addAndMakeVisible (*label);
    }
    lowCutLabel.setJustificationType (juce::Justification::centredLeft);
    highCutLabel.setJustificationType (juce::Justification::centredRight);

    const auto hover = [this, &hoverTarget] (juce::Component& c, const char* text)
    { hoverAttachments.push_back (std::make_unique<HoverInfoAttachment> (c, hoverTarget, text)); };
    hover (reverbOnButton, "Turn reverb on or off");
    hover (reverbKnob, "Reverb -- adds room ambience");
    hover (decayBox, "Decay -- how long the reverb tail lasts. Drag, scroll, or double-click to type");
    hover (reverbDuckingSlider, "Reverb ducking -- fades reverb down while you sing, swells back in the gaps");
    hover (delayOnButton, "Turn delay on or off");
    hover (delayKnob, "Delay -- adds a repeating echo");
    hover (rateBox, "Rate -- musical timing of each repeat, based on BPM. Drag or scroll to change");
    hover (stereoButton, "Stereo -- repeats bounce left/right instead of centered");
    hover (delayDuckingSlider, "Delay ducking -- fades delay down while you sing, swells back in the gaps");
    hover (cutRangeSlider, "High/Low cut -- filters the combined reverb+delay wet signal outside this range");

    const auto resetSlider = [this] (juce::Slider& s) {
        resets.push_back (
            std::make_unique<RightClickReset> (s, [&s] { s.setValue (0.0, juce::sendNotificationAsync); }));
    };
    resetSlider (reverbKnob.slider);
    resets.push_back (
        std::make_unique<RightClickReset> (decayBox, [this] { decayBox.setValue (decayResetSeconds, true); }));
    resetSlider (reverbDuckingSlider);
    resetSlider (delayKnob.slider);
    resets.push_back (std::make_unique<RightClickReset> (
        rateBox, [this] { rateBox.setSelectedIndex (juce::jmin (rateResetIndex, rateBox.choices.size() - 1), true); }));
    resetSlider (delayDuckingSlider);
    rangeReset = std::make_unique<RangeSliderRightClickReset> (cutRangeSlider, 0.0, 1.0);
    RightClickReset::keepSliderClicksForMenu (cutRangeSlider);

    startTimer (66);
    getThemeChangeBroadcaster().addChangeListener (this);
    applyThemeColours();
}

AtmosphereContent::~AtmosphereContent()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
    rangeReset.reset();
}

void AtmosphereContent::closePopups()
{
    for (auto& reset : resets)
        reset->closePopup();
}

void AtmosphereContent::setCompact (bool shouldBeCompact)
{
    if (shouldBeCompact != compact)
    {
        compact = shouldBeCompact;
        for (juce::Component* c :
             {(juce::Component*)&reverbOnButton, (juce::Component*)&delayOnButton, (juce::Component*)&stereoButton,
              (juce::Component*)&reverbDuckingSlider, (juce::Component*)&delayDuckingSlider,
              (juce::Component*)&reverbDuckingLabel, (juce::Component*)&delayDuckingLabel,
              (juce::Component*)&cutRangeSlider, (juce::Component*)&lowCutLabel, (juce::Component*)&highCutLabel,
              (juce::Component*)&reverbMeter, (juce::Component*)&delayMeter})
            c->setVisible (!compact);
    }
    decayBox.setVisible (true);
    rateBox.setVisible (true);
    resized();
}

void AtmosphereContent::timerCallback()
{
    // Outside changes are copied in; nothing here writes a parameter.
    if (decayParameter != nullptr)
    {
        const float decay = readParameterValue (*decayParameter);
        if (!juce::approximatelyEqual (decay, (float)decayBox.value))
            decayBox.setValue (decay, false);
    }
    if (rateParameter != nullptr)
    {
        const int rate = roundHalfAway (readParameterValue (*rateParameter));
        if (rate != rateBox.selectedIndex)
            rateBox.setSelectedIndex (rate, false);
    }
    if (!cutRangeSlider.isMouseButtonDown())
        cutFollower->followParameters();

    if (!compact)
    {
        // A feed left empty reads as silence and no ducking.
        const auto read = [] (const LevelFeed& feed, float silent) { return feed ? feed() : silent; };
        reverbMeter.setLevels (read (reverbInFeed, -100.0f), read (reverbDuckingFeed, 0.0f),
                               read (reverbOutFeed, -100.0f));
        delayMeter.setLevels (read (delayInFeed, -100.0f), read (delayDuckingFeed, 0.0f), read (delayOutFeed, -100.0f));
    }
}

void AtmosphereContent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyThemeColours();
}

void AtmosphereContent::applyThemeColours()
{
    const auto secondary = themeSecondaryTextColour();
    for (auto* label : {&reverbDuckingLabel, &delayDuckingLabel, &lowCutLabel, &highCutLabel})
        label->setColour (juce::Label::textColourId, secondary);

    const auto knobAccent = moduleAccentColour (ThemedModule::atmosphere);
    reverbKnob.setAccentColour (knobAccent);
    delayKnob.setAccentColour (knobAccent);
    const juce::Colour switchColour (knobAccent.getAlpha() != 0 ? knobAccent : juce::Colour (switchOnColour));
    reverbOnButton.setColour (juce::TextButton::buttonOnColourId, switchColour);
    delayOnButton.setColour (juce::TextButton::buttonOnColourId, switchColour);
    repaint();
}

void AtmosphereContent::resized()
{
    if (compact)
        layOutCompact();
    else
        layOutNormal();
}

void AtmosphereContent::layOutNormal()
{
    const int w = getWidth(), h = getHeight();
    const int half = w / 2;

    const int b = juce::jmin (h, 38);
    const int captionHeight = juce::jmin (b, 14);
    lowCutLabel.setBounds (0, h - b, half, captionHeight);
    highCutLabel.setBounds (half, h - b, w - half, captionHeight);
    cutRangeSlider.setBounds (0, h - b + 14, w, juce::jmax (juce::jmin (b - 14, 24), 0));

    const int columnHeight = juce::jmax (h - b - 6 - 8, 0);
    // The meters take what the controls below do not need, at least 90 pixels.
    const int m = juce::jmin (columnHeight, juce::jmax (columnHeight - 222, 90));

    struct Column
    {
        int x, width, y, left;
        // The next piece of at most `wanted` pixels, capped by what is left of the column.
        juce::Rectangle<int> take (int wanted)
        {
            const int height = juce::jlimit (0, left, wanted);
            juce::Rectangle<int> piece (x, y, width, height);
            y += height;
            left -= height;
            return piece;
        }
    };

    Column leftColumn{4, juce::jmax (half - 8, 0), 4, columnHeight};
    Column rightColumn{half + 4, juce::jmax (w - half - 8, 0), 4, columnHeight};
    const auto layOut = [m] (Column& column, juce::Component& meter, juce::Component& onButton, juce::Component& knob,
                             juce::Rectangle<int>& boxRow, juce::Component& duckingLabel,
                             juce::Component& duckingSlider)
    {
        meter.setBounds (column.take (m));
        column.take (6);
        onButton.setBounds (column.take (18));
        column.take (4);
        knob.setBounds (column.take (130));
        boxRow = column.take (26);
        column.take (4);
        duckingLabel.setBounds (column.take (12));
        duckingSlider.setBounds (column.take (18));
    };

    juce::Rectangle<int> decayRow, rateRow;
    layOut (leftColumn, reverbMeter, reverbOnButton, reverbKnob, decayRow, reverbDuckingLabel, reverbDuckingSlider);
    layOut (rightColumn, delayMeter, delayOnButton, delayKnob, rateRow, delayDuckingLabel, delayDuckingSlider);

    decayBox.setBounds (decayRow);
    const int stereoWidth = juce::jmin (rateRow.getWidth(), 30);
    stereoButton.setBounds (rateRow.getRight() - stereoWidth, rateRow.getY(), stereoWidth, rateRow.getHeight());
    rateBox.setBounds (rateRow.getX(), rateRow.getY(), juce::jmax (rateRow.getWidth() - stereoWidth - 4, 0),
                       rateRow.getHeight());
}

void AtmosphereContent::layOutCompact()
{
    // Only the knobs and the boxes; the hidden controls keep their old bounds.
    const int w = getWidth(), h = getHeight();
    const int half = w / 2;
    const int b = juce::jmin (h, 26);
    const int k = juce::jmax (h - b - juce::jmin (h - b, 4) - 8, 0);
    reverbKnob.setBounds (4, 4, juce::jmax (half - 8, 0), k);
    delayKnob.setBounds (half + 4, 4, juce::jmax (w - half - 8, 0), k);
    decayBox.setBounds (2, h - b, juce::jmax (half - 4, 0), b);
    rateBox.setBounds (half + 2, h - b, juce::jmax (w - half - 4, 0), b);
}
