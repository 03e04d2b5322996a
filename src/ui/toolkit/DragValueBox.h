#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/toolkit/EditorLayout.h"

#include <functional>
#include <memory>

// A compact value field changed by dragging vertically, by the wheel or, for numbers, by
// typing after a double-click. It holds its own value and knows no parameter: a binding writes
// it in onValueChange, which comes only when the value changed, and onDragStart / onDragEnd mark
// a left-button press to release as one change. Typed text is a plain number, optionally followed
// by the suffix or one of units; any other text keeps the value. Its colours are fixed.
class DragValueBox final : public juce::Component
{
public:
    enum Mode
    {
        number = 0,
        choice = 1
    };

    // The caption left of the value: large and light enough to read at a glance on the box.
    static constexpr float captionFontHeight = EditorLayout::Fonts::valueBoxCaption;
    static constexpr juce::uint32 captionColour = 0xFFA6A9B0;

    explicit DragValueBox (Mode mode);
    ~DragValueBox() override;

    void setLabel (const juce::String& text);
    void setSuffix (const juce::String& text);
    // The current value is not clamped again until the next change.
    void setRange (double newMinimum, double newMaximum, double newStep);
    void setValue (double newValue, bool notify);
    void setChoices (const juce::StringArray& names);
    void setSelectedIndex (int index, bool notify);

    juce::String getDisplayText() const;
    void beginTextEdit();
    void endTextEdit (bool commit);
    bool isEditing() const noexcept { return editor != nullptr; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    std::function<void()> onValueChange;
    std::function<void()> onDragStart, onDragEnd;
    Mode mode;
    juce::String label;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 0.1;
    juce::String suffix;
    juce::StringArray units;
    juce::StringArray choices;
    int selectedIndex = 0;

private:
    static constexpr int maxTypedLength = 32;

    double clampValue (double v) const;
    int clampIndex (int i) const;
    void changedByUser();

    double dragStartValue = 0.0;
    int dragStartIndex = 0;
    float dragStartY = 0.0f;
    bool pressed = false;
    std::unique_ptr<juce::TextEditor> editor;
    std::unique_ptr<juce::TextEditor> retiredEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragValueBox)
};
