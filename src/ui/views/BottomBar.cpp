/*
 * Lays out and runs the bottom strip of the editor: the input and output gain knobs, their level
 * meters, the MUTE toggle and the logo with an accent-tinted mask drawn over it. The constructor
 * binds the two knobs and MUTE to parameters through a control table, starts a polling timer for
 * the meters and subscribes to theme changes. resized carves fixed-width pieces off both ends and
 * leaves the middle to the logo, and paint uses that same area to place the mask. The destructor
 * unsubscribes and stops the timer.
 */
#include "ui/views/BottomBar.h"

#include "core/ParamIDs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

// The getters are moved into members, and the control table is given pointers to the hover target
// and both learn engines.
BottomBar::BottomBar (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& apvts, LevelGetter inputGetter,
                      LevelGetter outputGetter, MidiLearnEngine& midi, HotkeyLearnEngine& hotkeys)
    : inputLevel (std::move (inputGetter)), outputLevel (std::move (outputGetter)),
      controls (apvts, &hoverTarget, &midi, &hotkeys)
{
    addAndMakeVisible (inputKnob);
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputKnob);
    // The bar has no panel: its captions are drawn on the editor's background or picture.
    for (auto* knob : {&inputKnob, &outputKnob})
        knob->setCaptionSurface ([knob] { return themeSurfaceUnder (knob->label, juce::Colour()); });
    addAndMakeVisible (outputMeter);

    // MUTE latches on click and turns red while on.
    muteButton.setClickingTogglesState (true);
    muteButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xFFFF0000));
    muteButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xFFFFFFFF));
    muteButton.setTooltip ("Mute your voice only -- soundboard playback keeps going");
    keepKeyboardFocusAway (muteButton);
    addAndMakeVisible (muteButton);

    // These placement flags must match the scaling in getLogoMaskBounds, or the tinted mask will
    // drift off the picture.
    logo.setImage (getLogoSilverImage(),
                   juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    // The logo takes no mouse clicks, so clicks over it go to the bar.
    logo.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logo);
    // Kept for paint, which fills its alpha with the theme accent.
    logoMask = getLogoAccentMaskImage();

    using Kind = ControlTable::Kind;
    // Only the MUTE row asks for both MIDI and hotkey learn; both gains reset to 0 dB.
    controls.add ({
        {Kind::toggle,
         muteButton,
         ParamIDs::globalVoiceMute,
         {},
         0.0,
         ValueUnit::percent,
         ControlTable::Learn::midiAndHotkeys},
        {Kind::knob, inputKnob, ParamIDs::globalInputGainDb, "Input gain -- trims level before any processing", 0.0,
         ValueUnit::decibels},
        {Kind::knob, outputKnob, ParamIDs::globalOutputGainDb, "Output gain -- trims level after the full chain", 0.0,
         ValueUnit::decibels},
    });

    // Roughly 30 polls a second feed the meters.
    startTimer (33);
    getThemeChangeBroadcaster().addChangeListener (this);
    applyThemeColours();
}

BottomBar::~BottomBar()
{
    // Unsubscribe first so no theme callback can reach a half-destroyed bar.
    getThemeChangeBroadcaster().removeChangeListener (this);
    stopTimer();
}

float BottomBar::meterLevelFor (float levelDb)
{
    // Maps -48..0 dB linearly onto 0..1: -24 dB gives 0.5, the -100 dB silence value clamps to 0
    // and +6 dB clamps to 1.
    return juce::jlimit (0.0f, 1.0f, (levelDb + 48.0f) / 48.0f);
}

void BottomBar::setFocusReturnTarget (juce::Component* component)
{
    controls.setFocusReturnTarget (component);
}

void BottomBar::closePopups()
{
    controls.closePopups();
}

juce::Rectangle<int> BottomBar::getLogoMaskBounds() const
{
    // Returns an empty rectangle for a missing mask or a collapsed area, and paint then draws
    // nothing.
    if (!logoMask.isValid() || logoArea.getWidth() <= 0 || logoArea.getHeight() <= 0)
        return {};
    const float mw = (float)logoMask.getWidth(), mh = (float)logoMask.getHeight();
    if (mw <= 0.0f || mh <= 0.0f)
        return {};

    // As the logo component places its picture: centred, never enlarged.
    const float scale = juce::jmin ((float)logoArea.getWidth() / mw, (float)logoArea.getHeight() / mh, 1.0f);
    const float w = mw * scale, h = mh * scale;
    const float x = (float)logoArea.getX() + ((float)logoArea.getWidth() - w) / 2.0f;
    const float y = (float)logoArea.getY() + ((float)logoArea.getHeight() - h) / 2.0f;
    return {(int)x, (int)y, (int)w, (int)h};
}

void BottomBar::paint (juce::Graphics& g)
{
    const auto mask = getLogoMaskBounds();
    if (mask.isEmpty())
        return;
    g.setColour (themeAccentColour());
    // The final true fills the mask's alpha with the current colour, so it shows as the accent
    // tint.
    g.drawImage (logoMask, mask.getX(), mask.getY(), mask.getWidth(), mask.getHeight(), 0, 0, logoMask.getWidth(),
                 logoMask.getHeight(), true);
}

void BottomBar::resized()
{
    using namespace EditorLayout::BottomBarRow;
    auto area = getLocalBounds();
    const int H = getHeight();
    // take never gives more than is left or less than zero, so on a narrow bar the later pieces
    // shrink to nothing instead of overlapping.
    const auto take = [] (int wanted, int available) { return juce::jmin (wanted, juce::jmax (available, 0)); };
    const auto placeMeter = [H] (LevelMeter& meter, juce::Rectangle<int> slot)
    {
        const int w = juce::jmin (meterWidth, slot.getWidth());
        // Each meter is centred in its slot and in the bar's height, and narrowed when the slot is
        // smaller than meterWidth.
        meter.setBounds (slot.getX() + (slot.getWidth() - w) / 2, (H - meterHeight) / 2, w, meterHeight);
    };

    inputKnob.setBounds (area.removeFromLeft (take (knobWidth, area.getWidth())));
    area.removeFromLeft (take (gap, area.getWidth()));
    placeMeter (inputMeter, area.removeFromLeft (take (meterSlotWidth, area.getWidth())));

    // The right side is taken from the right edge inward, so the logo gets whatever remains
    // between the two groups.
    const auto muteSlot = area.removeFromRight (take (muteWidth, area.getWidth()));
    muteButton.setBounds (muteSlot.getX(), (H - muteHeight) / 2, muteSlot.getWidth(), muteHeight);
    area.removeFromRight (take (gap, area.getWidth()));
    outputKnob.setBounds (area.removeFromRight (take (knobWidth, area.getWidth())));
    area.removeFromRight (take (gap, area.getWidth()));
    placeMeter (outputMeter, area.removeFromRight (take (meterSlotWidth, area.getWidth())));

    logoArea = area;
    logo.setBounds (logoArea);
    // Caption colours depend on the surface under each label, so they are refreshed after every
    // move.
    inputKnob.refreshCaptionColour();
    outputKnob.refreshCaptionColour();
}

void BottomBar::timerCallback()
{
    // A getter left empty simply leaves its meter untouched.
    if (inputLevel)
        inputMeter.setLevel (meterLevelFor (inputLevel()));
    if (outputLevel)
        outputMeter.setLevel (meterLevelFor (outputLevel()));
}

void BottomBar::applyThemeColours()
{
    // A theme with module colours gives the knobs its accent and its "on" colour.
    const auto& theme = getTheme (getCurrentThemeIndex());
    const bool coloured = currentThemeHasModuleColours();
    inputKnob.setAccentColour (coloured ? theme.accent : juce::Colour());
    outputKnob.setAccentColour (coloured ? theme.buttonOn : juce::Colour());
    repaint();
}

void BottomBar::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyThemeColours();
}
