/*
 * Drives DragValueBox through pointer gestures in a real window, typed entry in its text editor,
 * display formatting and painting, then checks the value or selected index, the change-callback
 * count and the shown text. Each table row builds a fresh box, so no state passes between rows.
 * Start values are set with notification off, so only the gestures themselves are counted. Number
 * mode works on value within a range and step; choice mode works on selectedIndex into a list of
 * names.
 */
#include <gtest/gtest.h>

#include "ui/UiTestSupport.h"
#include "ui/toolkit/DragValueBox.h"

using uitest::argb;

namespace
{
// One gesture on a 100 x 24 box in a real window: a left drag by dy (up is negative), a
// wheel event, or a right-button drag that must do nothing.
struct Gesture
{
    enum Kind
    {
        drag,
        wheel,
        rightDrag
    } kind;
    // dx is read only by wheel gestures; dy is the vertical drag distance or the vertical wheel
    // delta.
    float dx, dy;
};

struct GestureCase
{
    const char* what;
    DragValueBox::Mode mode;
    double minimum, maximum, step, start;
    std::vector<Gesture> gestures;
    double expected;
    // Each drag makes two moves (half way, then full), and a callback is expected only for a move
    // that changes the value, so one drag reports 0, 1 or 2.
    int expectedCallbacks;
    // Decimals follow the step, so 0.65 with step 0.1 shows as "0.7".
    const char* display;
};

void perform (uitest::TestWindow& window, const Gesture& g)
{
    const juce::Point<float> centre (50, 12);
    switch (g.kind)
    {
    case Gesture::drag:
        // The halfway move yields an intermediate value, which is why a drag that crosses two
        // values reports two changes; release happens at the end point, so it adds no further
        // movement.
        window.press (centre);
        window.drag (centre.translated (0, g.dy / 2));
        window.drag (centre.translated (0, g.dy));
        window.release (centre.translated (0, g.dy));
        break;
    case Gesture::wheel:
        window.wheel (centre, g.dx, g.dy);
        break;
    case Gesture::rightDrag:
        // The same distance as a left drag that would change the value, so any change here would
        // come from the button check alone.
        window.press (centre, juce::ModifierKeys::rightButtonModifier);
        window.drag (centre.translated (0, g.dy), juce::ModifierKeys::rightButtonModifier);
        window.release (centre.translated (0, g.dy));
        break;
    }
}
} // namespace

TEST (DragValueBox, GesturesChangeTheValue)
{
    UI_NEEDS_DISPLAY();
    const juce::StringArray rates{"1/4", "1/8", "1/8T", "1/16"};
    using G = Gesture;
    // The drag rows imply 150 px for the whole number range and 20 px per choice. For example, 75
    // px up on 0..100 reaches 25 at half way and then 50, giving two callbacks. On 0..10 with step
    // 0.5, 20 px gives 0.67, snapped to 5.5, then 1.33, snapped to 6.5. A wheel event moves
    // exactly one step whatever its size, unsnapped and clamped.
    const GestureCase cases[] = {
        {"75 px up covers half the range", DragValueBox::number, 0, 100, 1, 0, {{G::drag, 0, -75}}, 50, 2, "50"},
        {"dragging down stops at the minimum", DragValueBox::number, 0, 100, 1, 10, {{G::drag, 0, 200}}, 0, 1, "0"},
        {"dragging up stops at the maximum", DragValueBox::number, 0, 100, 1, 90, {{G::drag, 0, -200}}, 100, 1, "100"},
        {"snaps to the step", DragValueBox::number, 0, 10, 0.5, 5, {{G::drag, 0, -20}}, 6.5, 2, "6.5"},
        {"each drag starts from the value",
         DragValueBox::number,
         0,
         100,
         1,
         0,
         {{G::drag, 0, -30}, {G::drag, 0, -30}},
         40,
         4,
         "40"},
        {"one name per 20 px", DragValueBox::choice, 0, 0, 0, 0, {{G::drag, 0, -29}}, 1, 1, "1/8"},
        {"half a name rounds up", DragValueBox::choice, 0, 0, 0, 0, {{G::drag, 0, -30}}, 2, 2, "1/8T"},
        {"choices stop at the last", DragValueBox::choice, 0, 0, 0, 1, {{G::drag, 0, -300}}, 3, 1, "1/16"},
        {"choices stop at the first", DragValueBox::choice, 0, 0, 0, 2, {{G::drag, 0, 300}}, 0, 1, "1/4"},
        {"wheel up adds a step", DragValueBox::number, 0, 1, 0.1, 0.5, {{G::wheel, 0, 0.05f}}, 0.6, 1, "0.6"},
        {"a big wheel event is still one step",
         DragValueBox::number,
         0,
         1,
         0.1,
         0.5,
         {{G::wheel, 0, -3.0f}},
         0.4,
         1,
         "0.4"},
        {"the wheel does not snap", DragValueBox::number, 0, 1, 0.1, 0.55, {{G::wheel, 0, 0.1f}}, 0.65, 1, "0.7"},
        {"the wheel clamps",
         DragValueBox::number,
         0,
         1,
         0.1,
         0.95,
         {{G::wheel, 0, 1.0f}, {G::wheel, 0, 1.0f}},
         1,
         1,
         "1.0"},
        {"sideways scrolling changes nothing",
         DragValueBox::number,
         0,
         1,
         0.1,
         0.5,
         {{G::wheel, 0.3f, 0}},
         0.5,
         0,
         "0.5"},
        {"choice wheel", DragValueBox::choice, 0, 0, 0, 1, {{G::wheel, 0, 0.2f}, {G::wheel, 0, 0.2f}}, 3, 2, "1/16"},
        {"choice wheel down stops at the first", DragValueBox::choice, 0, 0, 0, 0, {{G::wheel, 0, -0.2f}}, 0, 0, "1/4"},
        {"a press without movement changes nothing",
         DragValueBox::number,
         0,
         100,
         1,
         20,
         {{G::drag, 0, 0}},
         20,
         0,
         "20"},
        {"the right button does nothing", DragValueBox::number, 0, 100, 1, 20, {{G::rightDrag, 0, -75}}, 20, 0, "20"},
    };

    // Each case gets its own box and window, and SCOPED_TRACE names the failing row.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        DragValueBox box (c.mode);
        box.setRange (c.minimum, c.maximum, c.step);
        // Choices are set in number mode too, and choice rows pass a 0..0 range, so each mode has
        // to ignore the other's settings.
        box.setChoices (rates);
        int callbacks = 0;
        // Hooked before the start value is set, but that call passes false, so it is not counted.
        box.onValueChange = [&] { ++callbacks; };
        if (c.mode == DragValueBox::number)
            box.setValue (c.start, false);
        else
            box.setSelectedIndex ((int)c.start, false);
        // The window must exist before perform runs, since the pointer events reach the box
        // through it.
        uitest::TestWindow window (box, 100, 24);

        for (const auto& g : c.gestures)
            perform (window, g);

        if (c.mode == DragValueBox::number)
            EXPECT_NEAR (box.value, c.expected, 1e-9);
        else
            EXPECT_EQ (box.selectedIndex, (int)c.expected);
        EXPECT_EQ (callbacks, c.expectedCallbacks);
        EXPECT_EQ (box.getDisplayText(), c.display);
    }
}

// Typed text is a plain number, with or without the unit the box shows; anything else keeps the
// value, which shows again, and tells nobody. A number out of range is held to the range.
TEST (DragValueBox, TypedEntry)
{
    UI_NEEDS_DISPLAY();
    const struct
    {
        const char* typed;
        double minimum, step;
        const char* suffix;
        const char* unit;
        bool escape;
        double expected;
        int callbacks;
        const char* display;
    } cases[] = {
        // Read as numbers.
        {"1.234", 0, 0.1, "", "", false, 1.234, 1, "1.2"}, // not snapped
        {"250", 0, 1, "", "", false, 200, 1, "200"},
        {"-5", 0, 1, "", "", false, 0, 1, "0"},
        {"1e30", 0, 1, "", "", false, 200, 1, "200"},
        {"  +7.5 ", 0, 0.1, "", "", false, 7.5, 1, "7.5"},
        // Below the range as above it: held to the range, never refused.
        {"-5", 0.1, 0.1, "s", "s", false, 0.1, 1, "0.1s"}, // the reverb decay
        {"-5 s", 0.1, 0.1, "s", "s", false, 0.1, 1, "0.1s"},
        {"-0.05", 0.1, 0.1, "s", "s", false, 0.1, 1, "0.1s"},
        {"0", 0.1, 0.1, "s", "s", false, 0.1, 1, "0.1s"},
        {"-120", 40, 1, "", "BPM", false, 40, 1, "40"}, // the tempo
        {"-1e30", 0, 1, "", "", false, 0, 1, "0"},
        {"-20", -12, 0.1, "", "", false, -12, 1, "-12.0"},
        {"-5", -12, 0.1, "", "", false, -5, 1, "-5.0"}, // inside a range that goes below zero
        {"42", 0, 1, "", "", false, 42, 0, "42"},       // unchanged: nobody told
        {"77", 0, 1, "", "", true, 42, 0, "42"},        // escape
        // With the unit the box shows, or the value's own unit.
        {"5.2 kHz", 0, 0.1, "kHz", "", false, 5.2, 1, "5.2kHz"},
        {"5.2khz", 0, 0.1, "kHz", "", false, 5.2, 1, "5.2kHz"},
        {"20 %", 0, 1, "%", "%", false, 20, 1, "20%"},
        {"120 bpm", 40, 1, "", "BPM", false, 120, 1, "120"},
        {"1.5s", 0, 0.1, "s", "s", false, 1.5, 1, "1.5s"},
        // Not numbers: the value stays.
        {"abc", 0, 0.1, "", "", false, 42, 0, "42.0"},
        {"", 20, 1, "", "", false, 42, 0, "42"},
        {"nan", 0, 1, "", "", false, 42, 0, "42"},
        {"inf", 0, 1, "", "", false, 42, 0, "42"},
        {"-inf", 0, 1, "", "", false, 42, 0, "42"},
        {"0x10", 0, 1, "", "", false, 42, 0, "42"},
        {"1e999", 0, 1, "", "", false, 42, 0, "42"},
        {"12abc", 0, 1, "", "", false, 42, 0, "42"},
        {"1.2.3", 0, 1, "", "", false, 42, 0, "42"},
        {"--5", 0, 1, "", "", false, 42, 0, "42"},
        {"5.2 Hz", 0, 0.1, "kHz", "", false, 42, 0, "42.0kHz"}, // another scale than the box's
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String ("typed \"") + c.typed + "\"");
        DragValueBox box (DragValueBox::number);
        // The maximum is always 200, so "250" and "1e30" are held at 200; only the minimum and
        // step vary per row.
        box.setRange (c.minimum, 200, c.step);
        box.setSuffix (c.suffix);
        // units is assigned only when the row names one; "120 bpm" is then accepted against "BPM"
        // although the shown suffix is empty, and letter case is ignored.
        if (*c.unit != 0)
            box.units = {c.unit};
        box.setValue (42, false);
        int callbacks = 0;
        box.onValueChange = [&] { ++callbacks; };
        uitest::TestWindow window (box, 100, 24);

        // The editor opens showing the value with two decimals whatever the step, covering the
        // whole box.
        window.doubleClick ({50, 12});
        ASSERT_TRUE (box.isEditing());
        auto* editor = dynamic_cast<juce::TextEditor*> (box.getChildComponent (0));
        ASSERT_NE (editor, nullptr);
        EXPECT_EQ (editor->getText(), "42.00");
        EXPECT_EQ (editor->getBounds(), box.getLocalBounds());

        // Typing replaces the selected text, through the editor's own key handling.
        editor->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey));
        for (auto ch : juce::String (c.typed))
            editor->keyPressed (juce::KeyPress ((int)ch, 0, ch));
        EXPECT_EQ (editor->getText(), c.typed);
        editor->keyPressed (juce::KeyPress (c.escape ? juce::KeyPress::escapeKey : juce::KeyPress::returnKey));
        // The edit may end later on the message loop, so this waits for editing to stop and the
        // editor child to be removed.
        uitest::runMessageLoopUntil ([&] { return !box.isEditing() && box.getNumChildComponents() == 0; });

        EXPECT_FALSE (box.isEditing());
        EXPECT_EQ (box.getNumChildComponents(), 0);
        EXPECT_NEAR (box.value, c.expected, 1e-9);
        EXPECT_EQ (callbacks, c.callbacks);
        // "1.234" is stored unsnapped but shows as "1.2", and a rejected "abc" still shows "42.0"
        // because the step is 0.1.
        EXPECT_EQ (box.getDisplayText(), c.display);
    }

    // A choice box has nothing to type.
    DragValueBox choice (DragValueBox::choice);
    // A choice box has no text to type, so this call must leave it not editing.
    choice.beginTextEdit();
    EXPECT_FALSE (choice.isEditing());
}

TEST (DragValueBox, DisplayRules)
{
    // No window is made here, and one box is reused with range, suffix and value replaced per row.
    DragValueBox box (DragValueBox::number);
    // Decimals follow the step: 0.1 gives one, while 1 and 2 give none. Halves round away from
    // zero, 2.5 -> 3 and -2.5 -> -3. The suffix is appended as is, so a space must be part of it.
    // 7 with step 2 shows as 7, so setValue does not snap.
    const struct
    {
        double step, value;
        const char* suffix;
        const char* shown;
    } cases[] = {
        {0.1, 1.8, "s", "1.8s"}, {1, 120, "", "120"},      {1, 2.5, "", "3"},
        {1, -2.5, "", "-3"},     {0.1, 0.26, "%", "0.3%"}, {2, 7, " Hz", "7 Hz"},
    };
    for (const auto& c : cases)
    {
        box.setRange (-1000, 1000, c.step);
        box.setSuffix (c.suffix);
        box.setValue (c.value, false);
        EXPECT_EQ (box.getDisplayText(), c.shown) << c.value;
    }

    // setRange does not clamp; the next change does.
    box.setRange (0, 10, 1);
    // 50 on 0..10 is clamped to 10.
    box.setValue (50, false);
    EXPECT_EQ (box.value, 10);
    box.setRange (0, 5, 1);
    EXPECT_EQ (box.value, 10);

    // Without names, a choice box shows nothing and keeps index 0; once names exist, an index past
    // the end is held at the last, so 5 becomes 1 and shows "B".
    DragValueBox empty (DragValueBox::choice);
    EXPECT_EQ (empty.getDisplayText(), "");
    empty.setSelectedIndex (3, false);
    EXPECT_EQ (empty.selectedIndex, 0);
    empty.setChoices ({"A", "B"});
    empty.setSelectedIndex (5, false);
    EXPECT_EQ (empty.getDisplayText(), "B");
}

TEST (DragValueBox, FixedColoursInEveryTheme)
{
    DragValueBox box (DragValueBox::number);
    box.setSize (100, 24);
    box.setLabel ("DECAY");
    // The same two pixel values are expected under each of the ten theme indices, so these colours
    // must not come from the theme.
    for (int i = 0; i < 10; ++i)
    {
        uitest::ScopedTheme theme (i);
        const auto image = uitest::paint (box);
        EXPECT_EQ (argb (image, 50, 1), 0xFF15161Bu) << i;
        EXPECT_EQ (argb (image, 50, 0), 0xFF33363Fu) << i;
        // Shifting by 24 keeps the alpha byte of the ARGB value; zero alpha at the top-left pixel
        // means that corner lies outside the painted shape.
        EXPECT_EQ (argb (image, 0, 0) >> 24, 0u) << "rounded corner";
    }
}
