/*
 * Builds the atmosphere module's two send columns, reverb and delay, each with a level meter, an
 * on switch, an amount knob, a value box and a ducking slider, over one low/high cut range for
 * both. The constructor binds every control to its parameter in a single ControlTable call; a 66
 * ms timer does nothing but push the level feeds into the two meters. Theme changes arrive through
 * the theme broadcaster and recolour captions, knobs and on switches. setCompact switches between
 * the full layout and one showing just the knobs and the decay and rate boxes, and resized picks
 * layOutNormal or layOutCompact from that flag.
 */
#include "ui/views/AtmosphereContent.h"

#include <cmath>

#include "core/ParamIDs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

namespace
{
// The on colour for the switches; applyThemeColours replaces it on the two on switches when the
// theme gives the atmosphere module a colour of its own.
constexpr juce::uint32 switchOnColour = 0xFF1D9E75;

void setUpDucking (juce::Slider& slider, juce::Label& label)
{
    // 0 to 100 with an interval of 0, so the slider moves continuously and only the label rounds
    // it down.
    slider.setRange (0.0, 100.0, 0.0);
    // The value popup is off because the label under the slider shows the percentage.
    slider.setPopupDisplayEnabled (false, false, nullptr, 2000);
    label.setFont (juce::Font (EditorLayout::Fonts::caption, juce::Font::plain));
    label.setJustificationType (juce::Justification::centred);
}

// Called on each value change and once after binding; a value of 42.9 shows as "Ducking  42%".
void showDucking (const juce::Slider& slider, juce::Label& label)
{
    // Truncated: the label never claims more ducking than is set.
    label.setText ("Ducking  " + juce::String ((int)slider.getValue()) + "%", juce::dontSendNotification);
}
} // namespace

AtmosphereContent::AtmosphereContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                                      LevelFeed reverbIn, LevelFeed reverbDucking, LevelFeed reverbOut,
                                      LevelFeed delayIn, LevelFeed delayDucking, LevelFeed delayOut)
    : controls (parameters, &hoverTarget), reverbInFeed (std::move (reverbIn)),
      reverbDuckingFeed (std::move (reverbDucking)), reverbOutFeed (std::move (reverbOut)),
      delayInFeed (std::move (delayIn)), delayDuckingFeed (std::move (delayDucking)),
      delayOutFeed (std::move (delayOut))
{
    addAndMakeVisible (reverbMeter);
    addAndMakeVisible (delayMeter);

    // All three switches toggle on click; stereoButton keeps this fixed on colour, since
    // applyThemeColours recolours only the two on switches.
    for (auto* button : {&reverbOnButton, &delayOnButton, &stereoButton})
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, juce::Colour (switchOnColour));
        keepKeyboardFocusAway (*button);
    }

    // Reverb column.
    addAndMakeVisible (reverbOnButton);
    addAndMakeVisible (reverbKnob);
    decayBox.setLabel ("Decay");
    // Decay runs from 0.1 s to 10 s in steps of 0.1 s.
    decayBox.setRange (0.1, 10.0, 0.1);
    decayBox.setSuffix ("s");
    addAndMakeVisible (decayBox);
    setUpDucking (reverbDuckingSlider, reverbDuckingLabel);
    addAndMakeVisible (reverbDuckingSlider);
    addAndMakeVisible (reverbDuckingLabel);
    reverbDuckingSlider.onValueChange = [this] { showDucking (reverbDuckingSlider, reverbDuckingLabel); };

    // Delay column.
    addAndMakeVisible (delayOnButton);
    addAndMakeVisible (delayKnob);
    rateBox.setLabel ("Rate");
    // The reset value in the binding below is rateResetIndex, an index into these four choices in
    // this order.
    rateBox.setChoices ({"1/2", "1/4", "1/8", "1/16"});
    addAndMakeVisible (rateBox);
    stereoButton.setTooltip ("Stereo -- spreads delay repeats across left/right instead of centered");
    addAndMakeVisible (stereoButton);
    setUpDucking (delayDuckingSlider, delayDuckingLabel);
    addAndMakeVisible (delayDuckingSlider);
    addAndMakeVisible (delayDuckingLabel);
    delayDuckingSlider.onValueChange = [this] { showDucking (delayDuckingSlider, delayDuckingLabel); };

    // Cut of both sends.
    addAndMakeVisible (cutRangeSlider);
    enablePercentagePopup (cutRangeSlider);
    for (auto* label : {&lowCutLabel, &highCutLabel})
    {
        label->setFont (juce::Font (EditorLayout::Fonts::caption, juce::Font::plain));
        addAndMakeVisible (*label);
    }
    lowCutLabel.setJustificationType (juce::Justification::centredLeft);
    highCutLabel.setJustificationType (juce::Justification::centredRight);

    using Kind = ControlTable::Kind;
    const auto none = std::nullopt;
    // Each row gives the kind, the component, the parameter, the hover text and the reset value,
    // none for toggles; the cut row binds both atmosphereLowCut and atmosphereHighCut to the one
    // range slider.
    controls.add ({
        {Kind::toggle, reverbOnButton, ParamIDs::atmosphereReverbOn, "Turn reverb on or off", none},
        {Kind::knob, reverbKnob, ParamIDs::atmosphereReverbAmount, "Reverb -- adds room ambience", 0.0},
        {Kind::valueBox, decayBox, ParamIDs::atmosphereReverbDecay,
         "Decay -- how long the reverb tail lasts. Drag, scroll, or double-click to type", decayResetSeconds,
         ValueUnit::seconds},
        {Kind::slider, reverbDuckingSlider, ParamIDs::atmosphereReverbDucking,
         "Reverb ducking -- fades reverb down while you sing, swells back in the gaps", 0.0},
        {Kind::toggle, delayOnButton, ParamIDs::atmosphereDelayOn, "Turn delay on or off", none},
        {Kind::knob, delayKnob, ParamIDs::atmosphereDelayAmount, "Delay -- adds a repeating echo", 0.0},
        {Kind::valueBox, rateBox, ParamIDs::atmosphereDelayRate,
         "Rate -- musical timing of each repeat, based on BPM. Drag or scroll to change", (double)rateResetIndex},
        {Kind::toggle, stereoButton, ParamIDs::atmosphereDelayStereo,
         "Stereo -- repeats bounce left/right instead of centered", none},
        {Kind::slider, delayDuckingSlider, ParamIDs::atmosphereDelayDucking,
         "Delay ducking -- fades delay down while you sing, swells back in the gaps", 0.0},
        {Kind::cutRange, cutRangeSlider, ParamIDs::atmosphereLowCut,
         "High/Low cut -- filters the combined reverb+delay wet signal outside this range", 0.0,
         ValueUnit::cutFrequency, ControlTable::Learn::none, 1.0, ParamIDs::atmosphereHighCut, 1.0},
    });
    // Shown once even where the binding found no parameter.
    showDucking (reverbDuckingSlider, reverbDuckingLabel);
    showDucking (delayDuckingSlider, delayDuckingLabel);

    // Meters refresh about 15 times a second.
    startTimer (66);
    getThemeChangeBroadcaster().addChangeListener (this);
    applyThemeColours();
}

AtmosphereContent::~AtmosphereContent()
{
    // Removed so the broadcaster never calls into a destroyed component.
    getThemeChangeBroadcaster().removeChangeListener (this);
}

void AtmosphereContent::closePopups()
{
    controls.closePopups();
}

void AtmosphereContent::setCompact (bool shouldBeCompact)
{
    // Visibility changes only when the mode flips, but the boxes are shown and the layout redone
    // on every call.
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
    // Both boxes show in either mode.
    decayBox.setVisible (true);
    rateBox.setVisible (true);
    resized();
}

void AtmosphereContent::timerCallback()
{
    // Only the meters: the controls hear their parameters through their bindings.
    if (!compact)
    {
        // A feed left empty reads as silence and no ducking.
        const auto read = [] (const LevelFeed& feed, float silent) { return feed ? feed() : silent; };
        // Each meter gets its input level, ducking amount and output level, in that order.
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
    // A transparent module accent means the theme has no module colours; the knobs take it as it
    // is, while the on switches fall back to the fixed switch colour.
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
    using namespace EditorLayout::AtmospherePanel;
    const int w = getWidth(), h = getHeight();
    const int half = w / 2;

    // The cut row sits at the bottom, at most cutRowHeight and never taller than the page, with
    // captions in its top cutCaptionHeight and the slider below.
    const int cutHeight = juce::jmin (h, cutRowHeight);
    const int captionHeight = juce::jmin (cutHeight, cutCaptionHeight);
    lowCutLabel.setBounds (0, h - cutHeight, half, captionHeight);
    highCutLabel.setBounds (half, h - cutHeight, w - half, captionHeight);
    // The slider height is clamped to 0 when the row is shorter than its caption: a cutHeight of
    // 10 with a cutCaptionHeight of 14 would give -4, raised to 0.
    cutRangeSlider.setBounds (0, h - cutHeight + cutCaptionHeight, w,
                              juce::jmax (juce::jmin (cutHeight - cutCaptionHeight, cutSliderHeight), 0));

    // Each column gets what remains above the cut row, less the gap and an inset at top and
    // bottom, and never less than 0.
    const int columnHeight = juce::jmax (h - cutHeight - cutRowGap - 2 * columnInset, 0);
    // The meter takes what is left after meterReserve, at least meterMinHeight and never more than
    // the column: with a reserve of 220 and a minimum of 60, a 300-pixel column gives 80 and a
    // 250-pixel one gives 60.
    const int meterHeight = juce::jmin (columnHeight, juce::jmax (columnHeight - meterReserve, meterMinHeight));

    struct Column
    {
        int x, width, y, left;
        // The next piece of at most `wanted` pixels, capped by what is left of the column.
        juce::Rectangle<int> take (int wanted)
        {
            // Pieces are handed out top down, so once the column runs out the lowest controls get
            // a height of 0 first.
            const int height = juce::jlimit (0, left, wanted);
            juce::Rectangle<int> piece (x, y, width, height);
            y += height;
            left -= height;
            return piece;
        }
    };

    // Each column is inset on all sides within its half; with an odd width the right half gets the
    // extra pixel.
    Column leftColumn{columnInset, juce::jmax (half - 2 * columnInset, 0), columnInset, columnHeight};
    Column rightColumn{half + columnInset, juce::jmax (w - half - 2 * columnInset, 0), columnInset, columnHeight};
    const auto layOut = [meterHeight] (Column& column, juce::Component& meter, juce::Component& onButton,
                                       juce::Component& knob, juce::Rectangle<int>& boxRow,
                                       juce::Component& duckingLabel, juce::Component& duckingSlider)
    {
        meter.setBounds (column.take (meterHeight));
        column.take (meterGap);
        onButton.setBounds (column.take (onButtonHeight));
        column.take (onButtonGap);
        knob.setBounds (column.take (knobHeight));
        // The box row is returned rather than given to a box, since the delay column splits it
        // between the rate box and the stereo switch.
        boxRow = column.take (valueBoxHeight);
        column.take (duckingGap);
        duckingLabel.setBounds (column.take (duckingLabelHeight));
        duckingSlider.setBounds (column.take (duckingSliderHeight));
    };

    juce::Rectangle<int> decayRow, rateRow;
    layOut (leftColumn, reverbMeter, reverbOnButton, reverbKnob, decayRow, reverbDuckingLabel, reverbDuckingSlider);
    layOut (rightColumn, delayMeter, delayOnButton, delayKnob, rateRow, delayDuckingLabel, delayDuckingSlider);

    decayBox.setBounds (decayRow);
    // The stereo switch takes the right end of the row, at most stereoButtonWidth wide, and the
    // rate box gets the rest less stereoGap.
    const int stereoWidth = juce::jmin (rateRow.getWidth(), stereoButtonWidth);
    stereoButton.setBounds (rateRow.getRight() - stereoWidth, rateRow.getY(), stereoWidth, rateRow.getHeight());
    rateBox.setBounds (rateRow.getX(), rateRow.getY(), juce::jmax (rateRow.getWidth() - stereoWidth - stereoGap, 0),
                       rateRow.getHeight());
}

void AtmosphereContent::layOutCompact()
{
    // Only the knobs and the boxes; the hidden controls keep their old bounds.
    using namespace EditorLayout::AtmospherePanel;
    const int w = getWidth(), h = getHeight();
    const int half = w / 2;
    // The boxes sit at the bottom, at most compactBoxHeight tall, and the knobs fill what is above
    // them.
    const int boxHeight = juce::jmin (h, compactBoxHeight);
    const int boxTop = h - boxHeight;
    // jmin keeps the gap from exceeding the space above the boxes, and jmax keeps the knob height
    // from going negative.
    const int knobRowHeight = juce::jmax (boxTop - juce::jmin (boxTop, compactBoxGap) - 2 * columnInset, 0);
    reverbKnob.setBounds (columnInset, columnInset, juce::jmax (half - 2 * columnInset, 0), knobRowHeight);
    delayKnob.setBounds (half + columnInset, columnInset, juce::jmax (w - half - 2 * columnInset, 0), knobRowHeight);
    decayBox.setBounds (compactBoxInset, boxTop, juce::jmax (half - 2 * compactBoxInset, 0), boxHeight);
    rateBox.setBounds (half + compactBoxInset, boxTop, juce::jmax (w - half - 2 * compactBoxInset, 0), boxHeight);
}
