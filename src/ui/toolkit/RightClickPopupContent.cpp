/*
 * Builds the inside of a right-click call-out: a reset button always, and for each learn engine
 * given along with a non-empty parameter ID, a caption with that engine's current binding and a
 * button that removes it or starts learning. Whether a binding exists is read once here and
 * captured into the button's callback, so each button acts on that snapshot. Every button runs its
 * action, then dismisses the enclosing CallOutBox. resized stacks the pieces top to bottom using
 * the layout's fixed heights.
 */
#include "ui/toolkit/RightClickPopupContent.h"

#include "learn/HotkeyLearnEngine.h"
#include "learn/MidiLearnEngine.h"
#include "ui/toolkit/EditorLayout.h"
#include "ui/toolkit/InterfaceButtons.h"
#include "ui/toolkit/Theme.h"

static void setUpBindingLabel (juce::Label& label, const juce::String& binding)
{
    // An empty description means no binding and is shown as a placeholder caption.
    label.setText (binding.isNotEmpty() ? binding : juce::String ("Not bound"), juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    label.setFont (juce::Font (EditorLayout::Fonts::popupCaption, juce::Font::plain));
    label.setColour (juce::Label::textColourId, themeDimTextColour());
}

RightClickPopupContent::RightClickPopupContent (std::function<void()> onReset, MidiLearnEngine* midiEngine,
                                                HotkeyLearnEngine* hotkeyEngine, const juce::String& paramID)
{
    resetButton.setButtonText ("RESET");
    resetButton.setColour (juce::TextButton::textColourOffId, juce::Colour (0xFFFF0000));
    // onReset may be empty; the popup still closes.
    resetButton.onClick = [this, onReset]
    {
        if (onReset)
            onReset();
        dismissCallOut();
    };
    keepKeyboardFocusAway (resetButton);
    addAndMakeVisible (resetButton);

    if (midiEngine != nullptr && paramID.isNotEmpty())
    {
        showMidi = true;
        const auto binding = midiEngine->describeParameterBinding (paramID);
        const bool bound = binding.isNotEmpty();
        setUpBindingLabel (midiLabel, binding);
        addAndMakeVisible (midiLabel);

        midiButton.setButtonText (bound ? "Remove MIDI Learn" : "MIDI Learn");
        // bound is copied in, so a press acts on the state read when the popup was built, even if
        // the binding changed since.
        midiButton.onClick = [this, midiEngine, paramID, bound]
        {
            if (bound)
                midiEngine->clearParameterBinding (paramID);
            else
                midiEngine->startLearningParameter (paramID);
            dismissCallOut();
        };
        keepKeyboardFocusAway (midiButton);
        addAndMakeVisible (midiButton);
    }

    if (hotkeyEngine != nullptr && paramID.isNotEmpty())
    {
        showHotkey = true;
        const auto binding = hotkeyEngine->describeParameterBinding (paramID);
        const bool bound = binding.isNotEmpty();
        setUpBindingLabel (hotkeyLabel, binding);
        addAndMakeVisible (hotkeyLabel);

        hotkeyButton.setButtonText (bound ? "Remove Hotkey" : "Hotkey Learn");
        hotkeyButton.onClick = [this, hotkeyEngine, paramID, bound]
        {
            if (bound)
            {
                hotkeyEngine->clearParameterBinding (paramID);
            }
            else
            {
                hotkeyEngine->startLearningParameter (paramID);
                // Set before dismissing, so startedHotkeyLearn reports it once the box has closed.
                hotkeyLearnStarted = true;
            }
            dismissCallOut();
        };
        keepKeyboardFocusAway (hotkeyButton);
        addAndMakeVisible (hotkeyButton);
    }

    using namespace EditorLayout::RightClickPopup;
    // Each shown engine adds one section height, matching the pieces resized places.
    setSize (width, resetOnlyHeight + (showMidi ? sectionHeight : 0) + (showHotkey ? sectionHeight : 0));
}

void RightClickPopupContent::dismissCallOut()
{
    // Does nothing when the content is not inside a CallOutBox.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

void RightClickPopupContent::resized()
{
    using namespace EditorLayout::RightClickPopup;
    const int innerWidth = juce::jmax (getWidth() - 2 * margin, 0);
    int y = margin;
    // Each piece takes what is left when the popup is smaller than the sum.
    const auto place = [this, innerWidth, &y] (juce::Component& c, int height)
    {
        // Clamped to the space left below y, so in a short popup the lower pieces shrink to zero
        // height instead of running past the bottom; y still advances by the full height.
        const int h = juce::jlimit (0, height, getHeight() - y);
        c.setBounds (margin, y, innerWidth, juce::jmax (h, 0));
        y += height;
    };
    place (resetButton, buttonHeight);
    if (showMidi)
    {
        y += sectionGap;
        place (midiLabel, captionHeight);
        place (midiButton, buttonHeight);
    }
    if (showHotkey)
    {
        y += sectionGap;
        place (hotkeyLabel, captionHeight);
        place (hotkeyButton, buttonHeight);
    }
}
