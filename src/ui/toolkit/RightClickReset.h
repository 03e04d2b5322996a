#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class MidiLearnEngine;
class HotkeyLearnEngine;
class RightClickPopupContent;

// Answers a right press on a control with a popup pointing at it: RESET, and for a
// control with a parameter its MIDI and hotkey learn sections. The popup refers to the
// view's reset function and to the learn engines without owning them, so it is closed
// when this listener goes; the listener must go before its target.
class RightClickReset final : public juce::MouseListener
{
public:
    RightClickReset (juce::Component& target, std::function<void()> onReset);
    RightClickReset (juce::Component& target, std::function<void()> onReset, MidiLearnEngine* midiEngine,
                     const juce::String& paramID);
    RightClickReset (juce::Component& target, std::function<void()> onReset, MidiLearnEngine* midiEngine,
                     HotkeyLearnEngine* hotkeyEngine, const juce::String& paramID);
    ~RightClickReset() override;

    // Where the keyboard focus goes when the popup closes after "Hotkey Learn" (the editor):
    // the framework gives none back, and the next key press is the one to learn.
    void setFocusReturnTarget (juce::Component* component);

    void mouseDown (const juce::MouseEvent&) override;

    // The open popup's box and content, or null.
    juce::CallOutBox* getOpenCallOut() const noexcept;
    RightClickPopupContent* getOpenContent() const noexcept;
    void closePopup();

    // A slider's own right-click menu and its double-click (and alt-click) return to a value
    // are replaced by this menu. A slider attachment switches the double-click back on, so
    // views call this again after attaching.
    static void keepSliderClicksForMenu (juce::Slider& slider);

private:
    struct OpenPopup;
    void popupClosed (int which);

    juce::Component* target;
    std::function<void()> onReset;
    MidiLearnEngine* midiEngine = nullptr;
    HotkeyLearnEngine* hotkeyEngine = nullptr;
    juce::String paramID;

    juce::Component::SafePointer<juce::Component> focusReturnTarget;
    std::unique_ptr<OpenPopup> popup;
    int popupsOpened = 0;
    // Tells the modal callbacks, which may run after this listener is gone, whether it still exists.
    std::shared_ptr<RightClickReset*> alive;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (RightClickReset)
};
