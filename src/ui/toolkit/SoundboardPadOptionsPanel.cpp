/*
 * A panel that edits one pad's options. The constructor builds every control and wires its click
 * or change handler to the engine pointers. setPad then points the panel at one pad and refreshes
 * every control from the engines without sending notifications, so the refresh itself writes
 * nothing back. Each write reports through changed whether it was stored; on failure, changed
 * re-runs setPad for the same pad to show what the engine still holds and then calls
 * onStoreFailed. Learning a hotkey on a Hold-mode pad first goes through a modal warning held in
 * holdWarning. Its closing path guards against the panel or the dialog being gone. Actions that
 * finish the job dismiss the call-out box the panel sits in.
 */
#include "ui/toolkit/SoundboardPadOptionsPanel.h"

#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "soundboard/PadPlaybackMode.h"
#include "soundboard/RetriggerBehaviour.h"
#include "soundboard/SoundboardEngine.h"
#include "ui/toolkit/Dialogs.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

namespace Fonts = EditorLayout::Fonts;

namespace
{
// Separate radio group ids keep the two sets of choice buttons independent: clicking a mode button
// leaves the retrigger choice alone.
constexpr int modeGroup = 1;
constexpr int retriggerGroup = 2;

void setUpLabel (juce::Label& label, const juce::String& text, float height, bool bold,
                 juce::Justification justification = juce::Justification::centredLeft)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (juce::Font (height, bold ? juce::Font::bold : juce::Font::plain));
    label.setJustificationType (justification);
}

juce::String orNotBound (const juce::String& text)
{
    // An empty description from an engine, or no engine at all, reads as "Not bound".
    return text.isNotEmpty() ? text : juce::String ("Not bound");
}
} // namespace

SoundboardPadOptionsPanel::SoundboardPadOptionsPanel()
{
    setUpLabel (titleLabel, {}, Fonts::padOptionsTitle, true);
    addAndMakeVisible (titleLabel);
    setUpLabel (playbackHeading, "PLAYBACK", Fonts::padOptionsHeading, true);
    addAndMakeVisible (playbackHeading);

    const auto modeNames = PadPlaybackMode::getLabels();
    // One toggle button is made per label, and the loop index is the value handed to setPadMode,
    // so the label order must match the engine's mode numbering.
    for (int i = 0; i < modeNames.size(); ++i)
    {
        auto* button = modeButtons.add (new juce::TextButton (modeNames[i]));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (modeGroup, juce::dontSendNotification);
        keepKeyboardFocusAway (*button);
        button->onClick = [this, i]
        {
            if (!hasPad())
                return;
            // The retrigger section is re-evaluated after every mode click, since it is enabled
            // only in retrigger mode.
            changed (soundboard->setPadMode (padIndex, i));
            updateRetriggerSectionEnabled();
        };
        addAndMakeVisible (button);
    }

    setUpLabel (retriggerHeading, "RETRIGGER BEHAVIOR", Fonts::padOptionsHeading, true);
    addAndMakeVisible (retriggerHeading);

    const auto behaviourNames = RetriggerBehaviour::getLabels();
    // As with modes, each button's index is the value passed to setPadRetrigger.
    for (int j = 0; j < behaviourNames.size(); ++j)
    {
        auto* button = retriggerButtons.add (new juce::TextButton (behaviourNames[j]));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (retriggerGroup, juce::dontSendNotification);
        keepKeyboardFocusAway (*button);
        button->onClick = [this, j]
        {
            if (hasPad())
                changed (soundboard->setPadRetrigger (padIndex, j));
        };
        addAndMakeVisible (button);
    }

    setUpLabel (retriggerHint,
                "Overlap: new voice per trigger (up to 8 at once). Queue: one at a time, up to 8 pending.",
                Fonts::padOptionsHint, false, juce::Justification::topLeft);
    addAndMakeVisible (retriggerHint);

    setUpLabel (volumeHeading, "VOLUME", Fonts::padOptionsHeading, true);
    addAndMakeVisible (volumeHeading);
    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, EditorLayout::PadOptionsPanel::volumeBoxWidth,
                                  EditorLayout::PadOptionsPanel::volumeBoxHeight);
    // The range comes from the engine's gain bounds in 0.1 dB steps, shown with one decimal place
    // and a "dB" suffix.
    volumeSlider.setRange (SoundboardEngine::minGainDb, SoundboardEngine::maxGainDb, 0.1);
    volumeSlider.setNumDecimalPlacesToDisplay (1);
    volumeSlider.setTextValueSuffix ("dB");
    volumeSlider.setValue (0.0, juce::dontSendNotification);
    // A drag is heard at every step and stored once, where it ends.
    volumeSlider.onValueChange = [this]
    {
        if (!hasPad())
            return;
        // While the mouse is held, the value is only previewed; a change made any other way, such
        // as text typed into the box, is stored straight away.
        if (volumeSlider.isMouseButtonDown())
            soundboard->previewPadGain (padIndex, (float)volumeSlider.getValue());
        else
            changed (soundboard->setPadGain (padIndex, (float)volumeSlider.getValue()));
    };
    // Releasing a drag stores the value it ended on, giving one write per drag.
    volumeSlider.onDragEnd = [this]
    {
        if (hasPad())
            changed (soundboard->setPadGain (padIndex, (float)volumeSlider.getValue()));
    };
    addAndMakeVisible (volumeSlider);

    setUpLabel (midiHeading, "MIDI", Fonts::padOptionsHeading, true);
    addAndMakeVisible (midiHeading);
    setUpLabel (midiBindingLabel, {}, Fonts::padOptionsBinding, false);
    addAndMakeVisible (midiBindingLabel);

    learnMidiButton.setTooltip (
        "Click, then send a Note On from your MIDI controller -- that note becomes this pad's trigger");
    learnMidiButton.onClick = [this]
    {
        // Learning needs a MIDI engine and an index below numPads; the label shows the waiting
        // text at once.
        if (midiEngine == nullptr || !juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads))
            return;
        midiEngine->startLearningPad (padIndex);
        midiBindingLabel.setText ("Waiting for a MIDI note...", juce::dontSendNotification);
    };
    clearMidiButton.onClick = [this]
    {
        if (midiEngine == nullptr || !juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads))
            return;
        midiEngine->clearPadBinding (padIndex);
        // The label is set directly rather than re-read from the engine.
        midiBindingLabel.setText ("Not bound", juce::dontSendNotification);
    };
    for (auto* button : {&learnMidiButton, &clearMidiButton})
    {
        keepKeyboardFocusAway (*button);
        addAndMakeVisible (button);
    }

    setUpLabel (hotkeyHeading, "HOTKEY", Fonts::padOptionsHeading, true);
    addAndMakeVisible (hotkeyHeading);
    setUpLabel (hotkeyBindingLabel, {}, Fonts::padOptionsBinding, false);
    addAndMakeVisible (hotkeyBindingLabel);

    learnHotkeyButton.setTooltip ("Click, then press a key -- that key becomes this pad's trigger");
    learnHotkeyButton.onClick = [this] { learnHotkeyClicked(); };
    clearHotkeyButton.onClick = [this]
    {
        if (hotkeyEngine == nullptr || !juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads))
            return;
        hotkeyEngine->clearPadBinding (padIndex);
        hotkeyBindingLabel.setText ("Not bound", juce::dontSendNotification);
    };
    // The pad's MIDI note and hotkey stay bound: a file loaded later answers them again.
    clearPadButton.onClick = [this]
    {
        // On success the pad is cleared and the call-out closes; on failure, changed(false)
        // refreshes the panel from the engine and the call-out stays open.
        if (!hasPad())
            return;
        if (!soundboard->clearPad (padIndex))
        {
            changed (false);
            return;
        }
        dismissCallOut();
    };
    doneButton.onClick = [this] { dismissCallOut(); };
    for (auto* button : {&learnHotkeyButton, &clearHotkeyButton, &clearPadButton, &doneButton})
    {
        keepKeyboardFocusAway (*button);
        addAndMakeVisible (button);
    }

    // The panel listens for theme changes; the destructor removes the listener.
    getThemeChangeBroadcaster().addChangeListener (this);
    // The labels take the theme's colours from the start, not only after the next change.
    applyThemeColours();
    // The fixed size gives resized the full height to stack the rows into.
    setSize (panelWidth, panelHeight);
}

SoundboardPadOptionsPanel::~SoundboardPadOptionsPanel()
{
    getThemeChangeBroadcaster().removeChangeListener (this);
    // Any warning still open is closed here, so its callback cannot reach the panel after it is
    // gone.
    closeHoldWarning();
}

void SoundboardPadOptionsPanel::changed (bool stored)
{
    // A stored change needs nothing more, because the controls already show it.
    if (stored)
        return;
    // Re-reading through setPad with the same index, title and engines puts every control back to
    // the engine's values.
    setPad (padIndex, titleLabel.getText(), soundboard, midiEngine, hotkeyEngine);
    if (onStoreFailed)
        onStoreFailed();
}

bool SoundboardPadOptionsPanel::hasPad() const noexcept
{
    // Valid only with a soundboard engine and an index in 0..numPads-1; the initial index of -1
    // fails.
    return soundboard != nullptr && juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads);
}

void SoundboardPadOptionsPanel::setPad (int index, const juce::String& title, SoundboardEngine* soundboardEngine,
                                        MidiLearnEngine* midi, HotkeyLearnEngine* hotkeys)
{
    padIndex = index;
    soundboard = soundboardEngine;
    midiEngine = midi;
    hotkeyEngine = hotkeys;
    titleLabel.setText (title, juce::dontSendNotification);

    const bool valid = hasPad();
    // With no valid pad the controls show mode 0, behaviour 0 and 0 dB.
    const int mode = valid ? soundboard->getPadMode (padIndex) : 0;
    const int behaviour = valid ? soundboard->getPadRetrigger (padIndex) : 0;
    // In each group, only the button whose index equals the stored value is turned on; a stored
    // value outside the button range leaves all of them off.
    for (int i = 0; i < modeButtons.size(); ++i)
        modeButtons[i]->setToggleState (i == mode, juce::dontSendNotification);
    for (int j = 0; j < retriggerButtons.size(); ++j)
        retriggerButtons[j]->setToggleState (j == behaviour, juce::dontSendNotification);

    volumeSlider.setValue (valid ? soundboard->getPadGain (padIndex) : 0.0, juce::dontSendNotification);

    midiBindingLabel.setText (orNotBound (midiEngine != nullptr ? midiEngine->describePadBinding (padIndex) : ""),
                              juce::dontSendNotification);
    // The engine's description already reads "Key: ...".
    hotkeyBindingLabel.setText (orNotBound (hotkeyEngine != nullptr ? hotkeyEngine->describePadBinding (padIndex) : ""),
                                juce::dontSendNotification);

    updateRetriggerSectionEnabled();
    repaint();
}

void SoundboardPadOptionsPanel::updateRetriggerSectionEnabled()
{
    // Retrigger controls are enabled only for a valid pad in retrigger mode; in other modes they
    // are disabled but keep their toggle state.
    const bool enabled = hasPad() && soundboard->getPadMode (padIndex) == PadPlaybackMode::retrigger;
    retriggerHeading.setEnabled (enabled);
    retriggerHint.setEnabled (enabled);
    for (auto* button : retriggerButtons)
        button->setEnabled (enabled);
}

void SoundboardPadOptionsPanel::learnHotkeyClicked()
{
    // Only a Hold-mode pad gets the warning; in other modes learning is armed at once.
    if (soundboard != nullptr && soundboard->getPadMode (padIndex) == PadPlaybackMode::hold)
    {
        // A warning still open from an earlier click is closed before a new one takes its place.
        closeHoldWarning();
        holdWarning = makeDialogOver (
            dialogOwner != nullptr ? *dialogOwner : *this, "Hotkey + Hold Mode",
            "This pad is set to Hold playback. Hotkeys can trigger a Hold-mode pad, but reliably releasing it by "
            "letting go of the key isn't guaranteed -- MIDI is the more reliable option for Hold-mode pads "
            "specifically.\n\nContinue binding a hotkey anyway?",
            juce::MessageBoxIconType::WarningIcon);
        // Return answers Continue with result 1, and Escape answers Cancel with 0.
        holdWarning->addButton ("Continue", 1, juce::KeyPress (juce::KeyPress::returnKey));
        holdWarning->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
        // The callback holds a SafePointer to the panel and the dialog's raw address. If the panel
        // is deleted first, the callback does nothing; holdWarningClosed ignores a dialog that is
        // no longer the current one.
        juce::Component::SafePointer<SoundboardPadOptionsPanel> safe (this);
        auto* dialog = holdWarning.get();
        holdWarning->enterModalState (true,
                                      juce::ModalCallbackFunction::create (
                                          [safe, dialog] (int result)
                                          {
                                              if (safe != nullptr)
                                                  safe->holdWarningClosed (dialog, result);
                                          }),
                                      false);
        return;
    }

    if (hotkeyEngine != nullptr && juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads))
        armHotkeyLearn();
}

void SoundboardPadOptionsPanel::setDialogOwner (juce::Component& owner)
{
    // The owner is held through a SafePointer, so once it is deleted, later dialogs fall back to
    // the panel itself.
    dialogOwner = &owner;
}

void SoundboardPadOptionsPanel::holdWarningClosed (juce::AlertWindow* dialog, int result)
{
    // A dialog closed by closeHoldWarning is already gone and answers nothing.
    if (dialog == nullptr || dialog != holdWarning.get())
        return;
    // The dialog is released before arming, whatever the answer was.
    holdWarning.reset();
    // Only Continue arms learning, and only if the hotkey engine and the index are still usable at
    // that point.
    if (result == 1 && hotkeyEngine != nullptr && juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads))
        armHotkeyLearn();
}

void SoundboardPadOptionsPanel::closeHoldWarning()
{
    // Nothing to do when no warning is open.
    if (holdWarning == nullptr)
        return;
    // Taken out first: ending the modal state may run the callback, which must find nothing to arm.
    auto closing = std::move (holdWarning);
    if (closing->isCurrentlyModal (false))
        closing->exitModalState (0);
    // The local unique_ptr deletes the window when the function returns.
    closing->setLookAndFeel (nullptr);
}

void SoundboardPadOptionsPanel::armHotkeyLearn()
{
    // Learning starts before the call-out closes, and onHotkeyLearnStarted runs last, after the
    // dismissal.
    hotkeyEngine->startLearningPad (padIndex);
    dismissCallOut();
    if (onHotkeyLearnStarted)
        onHotkeyLearnStarted();
}

void SoundboardPadOptionsPanel::dismissCallOut()
{
    // When the panel is not inside a call-out box, nothing happens.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void SoundboardPadOptionsPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    applyThemeColours();
}

void SoundboardPadOptionsPanel::applyThemeColours()
{
    const auto& theme = getTheme (getCurrentThemeIndex());
    titleLabel.setColour (juce::Label::textColourId, theme.text);
    // Headings take the secondary text colour, the hint and binding lines take the dim one, and
    // the title takes the main text colour.
    for (auto* heading : {&playbackHeading, &retriggerHeading, &volumeHeading, &midiHeading, &hotkeyHeading})
        heading->setColour (juce::Label::textColourId, theme.textSecondary);
    for (auto* label : {&retriggerHint, &midiBindingLabel, &hotkeyBindingLabel})
        label->setColour (juce::Label::textColourId, theme.textDim);
    repaint();
}

void SoundboardPadOptionsPanel::paint (juce::Graphics& g)
{
    // The panel is filled with the current theme's panel colour on every paint, so a theme change
    // needs only the repaint that applyThemeColours asks for.
    g.fillAll (themePanelColour());
}

void SoundboardPadOptionsPanel::resized()
{
    using namespace EditorLayout::PadOptionsPanel;
    // Rows are cut from the top of the area inside the margin, in reading order. Space left at the
    // bottom stays empty; when space runs short, the last rows get zero height.
    auto area = getLocalBounds().reduced (margin);
    const auto row = [&area] (int height) { return area.removeFromTop (height); };
    const auto gap = [&area] (int height) { area.removeFromTop (height); };

    titleLabel.setBounds (row (titleHeight));
    gap (titleGap);
    playbackHeading.setBounds (row (headingHeight));
    // Every choice button is followed by buttonGap, including the last one before sectionGap.
    for (auto* button : modeButtons)
    {
        button->setBounds (row (choiceHeight));
        gap (buttonGap);
    }
    gap (sectionGap);
    retriggerHeading.setBounds (row (headingHeight));
    for (auto* button : retriggerButtons)
    {
        button->setBounds (row (choiceHeight));
        gap (buttonGap);
    }
    retriggerHint.setBounds (row (hintHeight));
    gap (sectionGap);
    volumeHeading.setBounds (row (headingHeight));
    volumeSlider.setBounds (row (volumeHeight));
    gap (sectionGap);
    midiHeading.setBounds (row (headingHeight));
    midiBindingLabel.setBounds (row (bindingHeight));
    learnMidiButton.setBounds (row (bindingButtonHeight));
    gap (buttonGap);
    clearMidiButton.setBounds (row (bindingButtonHeight));
    gap (sectionGap);
    hotkeyHeading.setBounds (row (headingHeight));
    hotkeyBindingLabel.setBounds (row (bindingHeight));
    learnHotkeyButton.setBounds (row (bindingButtonHeight));
    gap (buttonGap);
    clearHotkeyButton.setBounds (row (bindingButtonHeight));
    gap (sectionGap);
    clearPadButton.setBounds (row (actionHeight));
    gap (actionGap);
    doneButton.setBounds (row (actionHeight));
}
