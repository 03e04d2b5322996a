/*
 * Implements a value box that is changed by a vertical drag, by wheel steps or by typed text, and
 * draws itself as a rounded field with an optional caption. Number mode and choice mode share
 * every handler and branch on mode, moving either value within [minimum, maximum] or selectedIndex
 * within choices. Changes made by the user go through changedByUser, which repaints and calls
 * onValueChange. setValue and setSelectedIndex notify only when asked. A press calls onDragStart
 * once, and mouseUp or the destructor balance it with onDragEnd. Text editing lays a TextEditor
 * child over the painted value and retires it when the edit ends.
 */
#include "ui/toolkit/DragValueBox.h"

#include <cmath>

#include "core/ValueText.h"
#include "ui/toolkit/EditorLayout.h"

DragValueBox::DragValueBox (Mode m) : mode (m)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

DragValueBox::~DragValueBox()
{
    // A box destroyed in the middle of a press still reports the end, so a listener that began a
    // change on onDragStart sees it closed.
    if (pressed && onDragEnd)
        onDragEnd();
}

double DragValueBox::clampValue (double v) const
{
    // Clamps against minimum first and then maximum. If minimum is above maximum, anything under
    // minimum becomes minimum and anything else becomes maximum.
    return v < minimum ? minimum : juce::jmin (v, maximum);
}

int DragValueBox::clampIndex (int i) const
{
    // With no choices the upper bound is 0, so the index stays 0 even though there is nothing to
    // show.
    return juce::jlimit (0, juce::jmax (choices.size() - 1, 0), i);
}

void DragValueBox::changedByUser()
{
    repaint();
    if (onValueChange)
        onValueChange();
}

void DragValueBox::setLabel (const juce::String& text)
{
    label = text;
    repaint();
}

void DragValueBox::setSuffix (const juce::String& text)
{
    suffix = text;
}

void DragValueBox::setRange (double newMinimum, double newMaximum, double newStep)
{
    minimum = newMinimum;
    maximum = newMaximum;
    step = newStep;
}

void DragValueBox::setValue (double newValue, bool notify)
{
    // With notify set, onValueChange runs even when the clamped value equals the old one, unlike
    // the paths driven by the user.
    value = clampValue (newValue);
    repaint();
    if (notify && onValueChange)
        onValueChange();
}

void DragValueBox::setChoices (const juce::StringArray& names)
{
    choices = names;
    // The kept index is clamped again, so shrinking the list to 3 names moves index 5 to 2.
    selectedIndex = clampIndex (selectedIndex);
    repaint();
}

void DragValueBox::setSelectedIndex (int index, bool notify)
{
    selectedIndex = clampIndex (index);
    repaint();
    if (notify && onValueChange)
        onValueChange();
}

juce::String DragValueBox::getDisplayText() const
{
    if (mode == choice)
        return juce::isPositiveAndBelow (selectedIndex, choices.size()) ? choices[selectedIndex] : juce::String();

    // A whole-number step shows the value rounded with no decimals, so 2.6 shows as 3. Smaller
    // steps show one decimal place.
    if (step >= 1.0)
        return juce::String ((juce::int64)std::llround (value)) + suffix;
    return juce::String (value, 1) + suffix;
}

void DragValueBox::mouseDown (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;
    // Each left press re-bases the drag on the current value and position. onDragStart fires only
    // if no press was already open.
    dragStartValue = value;
    dragStartIndex = selectedIndex;
    dragStartY = e.position.y;
    if (!pressed)
    {
        pressed = true;
        if (onDragStart)
            onDragStart();
    }
}

void DragValueBox::mouseUp (const juce::MouseEvent&)
{
    if (!pressed)
        return;
    pressed = false;
    if (onDragEnd)
        onDragEnd();
}

void DragValueBox::mouseDrag (const juce::MouseEvent& e)
{
    if (!e.mods.isLeftButtonDown())
        return;

    // Upward movement is positive, because screen y grows downward.
    const double delta = (double)(dragStartY - e.position.y);
    if (mode == number)
    {
        // 150 pixels cover the whole range.
        double candidate = dragStartValue + (maximum - minimum) * delta / 150.0;
        if (step > 0.0)
            candidate = (double)std::llround (candidate / step) * step;
        const double moved = clampValue (candidate);
        // No callback is made when rounding and clamping land back on the current value.
        if (moved == value)
            return;
        value = moved;
    }
    else
    {
        // Choices move one entry per 20 px, rounded half away from zero: 29 px up moves one entry
        // and 30 px moves two.
        const int moved = clampIndex (dragStartIndex + (int)std::lround (delta / 20.0));
        if (moved == selectedIndex)
            return;
        selectedIndex = moved;
    }
    changedByUser();
}

void DragValueBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Sideways scrolling is not a request to change the value.
    if (wheel.deltaY == 0.0f)
        return;

    // At either end of the range a step changes nothing and so tells nobody.
    const bool up = wheel.deltaY > 0.0f;
    if (mode == number)
    {
        // Each wheel event moves exactly one step, whatever its magnitude, and the result is
        // clamped but not rounded to the step grid. With a step of 0 the value never changes.
        const double stepped = clampValue (value + (up ? step : -step));
        if (stepped == value)
            return;
        value = stepped;
    }
    else
    {
        const int stepped = clampIndex (selectedIndex + (up ? 1 : -1));
        if (stepped == selectedIndex)
            return;
        selectedIndex = stepped;
    }
    changedByUser();
}

void DragValueBox::mouseDoubleClick (const juce::MouseEvent&)
{
    beginTextEdit();
}

void DragValueBox::beginTextEdit()
{
    if (mode != number)
        return;

    // Discards any edit that is still open, then deletes the editor retired by the previous edit.
    endTextEdit (false);
    retiredEditor.reset();
    // A password character of 0 shows the text as it is typed.
    editor = std::make_unique<juce::TextEditor> (juce::String(), (juce::juce_wchar)0);
    // Any text may be typed: what is not a number is refused at the end, not mangled on the way in.
    editor->setInputRestrictions (maxTypedLength);
    // The editor is pre-filled with two decimals and fully selected, so typing replaces the text.
    editor->setText (juce::String (value, 2), false);
    editor->selectAll();
    editor->setJustification (juce::Justification::centred);
    editor->setFont (juce::Font (EditorLayout::Fonts::valueBoxEditor, juce::Font::plain));
    addAndMakeVisible (*editor);
    editor->setBounds (getLocalBounds());
    editor->grabKeyboardFocus();

    // The editor posts these to itself, so one may arrive after it was closed: each acts
    // only while its own editor is the open one.
    juce::Component::SafePointer<DragValueBox> safe (this);
    const auto* opened = editor.get();
    const auto ending = [safe, opened] (bool commit)
    {
        if (safe != nullptr && safe->editor.get() == opened)
            safe->endTextEdit (commit);
    };
    editor->onReturnKey = [ending] { ending (true); };
    editor->onEscapeKey = [ending] { ending (false); };
    // Losing the focus commits the text, just as Return does.
    editor->onFocusLost = [ending] { ending (true); };
}

void DragValueBox::endTextEdit (bool commit)
{
    if (editor == nullptr)
        return;

    // Text that is no number keeps the value, which shows again; a number is held to the range.
    bool changed = false;
    if (commit)
    {
        // The suffix joins units as the trailing words that readTypedNumber may accept. When the
        // text is rejected, the value is left as it was.
        juce::StringArray accepted (units);
        accepted.add (suffix);
        if (const auto typed = readTypedNumber (editor->getText(), accepted))
        {
            const double entered = clampValue (typed->value);
            // The comparison is made after clamping, so typing 50 while already at a maximum of 10
            // changes nothing and does not notify.
            changed = entered != value;
            value = entered;
        }
    }

    // Kept until the next edit or the box's end: this may run inside one of its own callbacks.
    retiredEditor = std::move (editor);
    // The editor is taken off the box now but deleted only later.
    removeChildComponent (retiredEditor.get());

    // Notifies only after the editor has gone, so a listener finds the box back in its display
    // state.
    if (changed && onValueChange)
        onValueChange();
    repaint();
}

void DragValueBox::resized()
{
    if (editor != nullptr)
        editor->setBounds (getLocalBounds());
}

void DragValueBox::paint (juce::Graphics& g)
{
    using namespace EditorLayout::ValueBox;
    const int width = getWidth(), height = getHeight();
    g.setColour (juce::Colour (0xFF15161B));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), cornerRadius);
    g.setColour (juce::Colour (0xFF33363F));
    // The outline is drawn half a pixel inside, so the 1 px stroke covers whole pixels and is not
    // clipped at the edge.
    g.drawRoundedRectangle (0.5f, 0.5f, (float)juce::jmax (width - 1, 0), (float)juce::jmax (height - 1, 0),
                            cornerRadius, outlineThickness);

    // While an edit is open the editor covers the box, so only the background and outline are
    // drawn.
    if (editor != nullptr)
        return;

    const float insetX = (float)textInsetX, insetY = (float)textInsetY;
    const float innerW = (float)juce::jmax (width - 2 * textInsetX, 0),
                innerH = (float)juce::jmax (height - 2 * textInsetY, 0);
    juce::Rectangle<float> valueArea (insetX, insetY, innerW, innerH);
    if (label.isNotEmpty())
    {
        // Example: a 100 px wide box leaves 92 px inside the insets. A captionShare of 0.42 gives
        // the caption about 38.6 px, and the value takes the rest.
        const float captionW = captionShare * innerW;
        g.setColour (juce::Colour (captionColour));
        g.setFont (juce::Font (captionFontHeight, juce::Font::plain));
        g.drawText (label, juce::Rectangle<float> (insetX, insetY, captionW, innerH), juce::Justification::centredLeft,
                    true);
        valueArea = {captionW + insetX, insetY, innerW - captionW, innerH};
    }

    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (EditorLayout::Fonts::valueBoxValue, juce::Font::bold));
    g.drawText (getDisplayText(), valueArea, juce::Justification::centredRight, true);
}
