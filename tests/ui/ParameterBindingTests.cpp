/*
 * Checks how the panels' controls meet the parameter tree and the host: every kind of control
 * writes only inside host gestures, a value box sends nothing without a real change, outside
 * writes show in the controls with no echo, value bubbles carry their unit, and a click on a cut
 * thumb leaves it in place. Most tests build a PanelBoard, or the GestureBoard below that adds the
 * instrument strip, inside an OffscreenWindow, send it mouse events or call controls directly,
 * then run the message loop until the expected state. A uitest::GestureHost records each
 * parameter's events as a string in which "v" is a value write and "[" opens a gesture, as the
 * expectations "[v]" and "[vv]" show.
 */
#include "ui/PanelTestSupport.h"

#include <cmath>
#include <functional>
#include <map>

#include "ui/views/InstrumentContent.h"

using paneltest::PanelBoard;
using paneltest::PanelTest;

namespace
{
// The panels and the instrument strip in one window out of the display's reach.
struct GestureBoard final : juce::Component
{
    // The panels keep their own 850 x 520 board, and the instrument strip sits 10 px below it, so
    // a 750 px height holds both, since the strip ends at 730.
    GestureBoard (juce::AudioProcessorValueTreeState& tree, MidiLearnEngine& midi, HoverInfoTarget& hover)
        : panels (tree, midi, hover), instrument (hover, tree, midi)
    {
        addAndMakeVisible (panels);
        addAndMakeVisible (instrument);
        setSize (850, 750);
    }
    void resized() override
    {
        // Giving the PanelBoard its own fixed size lets its resized() lay out the six panels
        // exactly as the panel tests see them.
        panels.setBounds (0, 0, 850, 520);
        instrument.setBounds (0, 530, 500, 200);
    }
    // The board is the window's content, so this point is also where the window's sent mouse
    // events must land.
    juce::Point<float> centreOf (juce::Component& c) const
    {
        return getLocalPoint (&c, c.getLocalBounds().getCentre()).toFloat();
    }

    PanelBoard panels;
    InstrumentContent instrument;
};

// Commits a typed value the way a user does: opens the box's editor, puts the text in without a
// change notification, then sends Return so that only the box's own commit path can write the
// parameter. ASSERT_NE returns from this helper only, so the calling test carries on after
// reporting a missing editor.
void typeInto (DragValueBox& box, const char* text)
{
    box.beginTextEdit();
    auto* editor = dynamic_cast<juce::TextEditor*> (box.getChildComponent (0));
    ASSERT_NE (editor, nullptr);
    editor->setText (text, false);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
}
} // namespace

// Every kind of control writes its parameter only inside host gestures: a drag is one gesture
// from press to release, a click, a wheel step, a typed value, a choice and a RESET each one of
// their own. A host recording touch automation sees every move.
TEST_F (PanelTest, EveryControlKindWritesInsideHostGestures)
{
    UI_NEEDS_DISPLAY();
    GestureBoard board (tree, midi, hover);
    paneltest::OffscreenWindow window (board);
    auto& p = board.panels;
    // Recording starts here; each row clears the recorded events before it acts, so it sees only
    // its own.
    uitest::GestureHost host (processor);

    // Two drag steps instead of one, so a control that opened a gesture per move would show more
    // than one "[" and fail the per-row count.
    const auto dragFrom = [&] (juce::Component& c, juce::Point<float> by)
    {
        const auto at = board.centreOf (c);
        window.press (at);
        window.drag (at + by * 0.5f);
        window.drag (at + by);
        window.release (at + by);
    };
    // The popup is found only after the message loop has run, so the lambda waits for it; a failed
    // ASSERT_NE leaves only this lambda, not the test.
    const auto resetFromMenu = [&] (juce::Component& c)
    {
        window.click (board.centreOf (c), juce::ModifierKeys::rightButtonModifier);
        uitest::runMessageLoopUntil ([] { return uitest::findOpenRightClickPopup() != nullptr; });
        auto* popup = uitest::findOpenRightClickPopup();
        ASSERT_NE (popup, nullptr);
        popup->resetButton.triggerClick();
    };
    // In board coordinates, x 18 is the end margin of 12 plus the 6 px inset the look-and-feel
    // uses, which is where the drawn track starts.
    const auto lowThumb = [&] (juce::Slider& s)
    {
        // Where the look-and-feel draws it: 6 px inside the framework's track, which leaves half the
        // height (at most 12) at each end.
        const auto origin = board.getLocalPoint (&s, juce::Point<int>()).toFloat();
        return origin + juce::Point<float> (18.0f, 12.0f);
    };

    // ids lists every parameter the action must write, and gestures is the exact number of gesture
    // starts expected for each of them.
    struct Row
    {
        const char* kind;
        std::function<void()> act;
        std::vector<const char*> ids;
        int gestures; // per parameter
    };
    const Row rows[] = {
        {"knob drag",
         [&] {
             dragFrom (p.control.compressorKnob.slider, {0.0f, -30.0f});
         },
         {"control_compressor_macro"},
         1},
        {"slider drag",
         [&] {
             dragFrom (p.character.lowSlider, {0.0f, -40.0f});
         },
         {"character_low_gain"},
         1},
        {"slider wheel",
         [&] { window.wheel (board.centreOf (p.control.gateSlider), 0.0f, 0.5f); },
         {"control_gate_amount"},
         1},
        {"value box drag",
         [&] {
             dragFrom (p.control.colorBox, {0.0f, 15.0f});
         },
         {"control_color_amount"},
         1},
        {"value box wheel",
         [&] { window.wheel (board.centreOf (p.atmosphere.decayBox), 0.0f, 0.5f); },
         {"atmosphere_reverb_decay"},
         1},
        {"value box typed", [&] { typeInto (p.control.freqBox, "8.4"); }, {"control_deesser_freq"}, 1},
        {"choice box drag",
         [&] {
             dragFrom (p.atmosphere.rateBox, {0.0f, -25.0f});
         },
         {"atmosphere_delay_rate"},
         1},
        {"selector", [&] { p.pitcher.keyBox.setSelectedId (5, juce::sendNotificationSync); }, {"pitcher_key"}, 1},
        {"selector arrows", [&] { board.instrument.nextButton.triggerClick(); }, {"instrument_reverb_algorithm"}, 1},
        {"toggle", [&] { window.click (board.centreOf (p.control.listenButton)); }, {"control_deesser_listen"}, 1},
        {"mode buttons",
         [&]
         {
             // Two clicks on two mode buttons write the same parameter twice, each in a gesture of
             // its own, hence 2 for this row.
             window.click (board.centreOf (p.control.aiButton));
             window.click (board.centreOf (p.control.gateButton));
         },
         {"control_gate_mode"},
         2},
        {"Air+ switch",
         [&] { window.click (board.centreOf (p.character.airCharacterSwitch)); },
         {"character_air_vintage"},
         1},
        {"bypass toggle",
         [&] { window.click (board.centreOf (board.instrument.eqButton)); },
         {"instrument_eq_active"},
         1},
        {"cut range drag",
         [&]
         {
             // Presses on the low thumb and moves it right. Waiting for the low cut to change
             // before the second step checks that the first step is written while the drag is
             // still held, not only on release. The row expects a write and one gesture on the
             // high cut as well.
             const auto at = lowThumb (p.character.cutRangeSlider);
             auto& lowCut = *tree.getRawParameterValue ("character_low_cut");
             const float before = lowCut.load();
             window.press (at);
             window.drag (at + juce::Point<float> (20.0f, 0.0f));
             // A two-thumb drag notifies asynchronously: the first step is written inside the drag.
             EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return lowCut.load() != before; }));
             window.drag (at + juce::Point<float> (40.0f, 0.0f));
             window.release (at + juce::Point<float> (40.0f, 0.0f));
         },
         {"character_low_cut", "character_high_cut"},
         1},
        {"right-click reset, knob",
         [&] { resetFromMenu (p.control.deesserKnob.slider); },
         {"control_deesser_amount"},
         1},
        {"right-click reset, value box",
         [&] { resetFromMenu (p.atmosphere.decayBox); },
         {"atmosphere_reverb_decay"},
         1},
        {"right-click reset, cut range",
         [&] { window.click (lowThumb (p.atmosphere.cutRangeSlider), juce::ModifierKeys::rightButtonModifier); },
         {"atmosphere_low_cut", "atmosphere_high_cut"},
         1},
    };

    // Away from the values a RESET gives, so that each RESET changes something.
    paneltest::setFromOutside (tree, "control_deesser_amount", 40.0f);
    // 5.0 and 0.3 take the decay box and the Atmosphere low cut away from where a RESET puts them,
    // so the reset rows below have a change to record.
    paneltest::setFromOutside (tree, "atmosphere_reverb_decay", 5.0f);
    paneltest::setFromOutside (tree, "atmosphere_low_cut", 0.3f);
    // Lets these outside writes reach the controls before the first row, so none of their updates
    // falls inside a row's recorded events.
    uitest::runMessageLoop (30);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.kind);
        host.events.clear();
        row.act();
        // Some writes land after act() returns (the cut range notifies asynchronously and the
        // popup's RESET runs from its own click), so this waits until every listed parameter has a
        // write and all its events are wrapped; the checks below run whether or not the wait
        // succeeded.
        uitest::runMessageLoopUntil (
            [&]
            {
                for (auto* id : row.ids)
                {
                    const auto events = host.of (tree, id);
                    if (!events.contains ("v") || !uitest::GestureHost::allWrapped (events))
                        return false;
                }
                return true;
            });
        for (auto* id : row.ids)
        {
            const auto events = host.of (tree, id);
            EXPECT_TRUE (events.contains ("v")) << id << ": nothing written";
            EXPECT_TRUE (uitest::GestureHost::allWrapped (events)) << id << ": " << events;
            // Counting "[" counts the gestures: with the two mode-button clicks "[v][v]" gives 2.
            EXPECT_EQ (events.retainCharacters ("[").length(), row.gestures) << id << ": " << events;
        }
        // Every parameter that has events is checked, not only the listed ones, so a control that
        // also writes some other parameter outside a gesture fails here.
        for (const auto& [index, events] : host.events)
            EXPECT_TRUE (uitest::GestureHost::allWrapped (events)) << "parameter " << index << ": " << events;
    }
}

// A value box tells the host only of changes: presses, double-clicks, refused or unchanged text
// and wheel steps beyond the range send no gesture at all; a change is one closed gesture.
TEST_F (PanelTest, ValueBoxSendsNoGestureWithoutAChange)
{
    UI_NEEDS_DISPLAY();
    PanelBoard board (tree, midi, hover);
    paneltest::OffscreenWindow window (board);
    uitest::GestureHost host (processor);
    auto& box = board.control.colorBox; // 0..100 %, at 100
    const auto at = board.centreOf (box);
    // The double-click is part of the action, so each typed row also shows that opening the editor
    // sends no gesture.
    const auto typed = [&] (const char* text)
    {
        window.doubleClick (at);
        typeInto (box, text);
    };

    const struct
    {
        const char* action;
        std::function<void()> act;
        const char* events;
    } rows[] = {
        {"a click", [&] { window.click (at); }, ""},
        {"a wheel step up at the maximum", [&] { window.wheel (at, 0.0f, 0.5f); }, ""},
        {"letters typed", [&] { typed ("abc"); }, ""},
        {"nothing typed", [&] { typed (""); }, ""},
        {"\"inf\" typed", [&] { typed ("inf"); }, ""},
        {"the same value typed", [&] { typed ("100"); }, ""},
        {"more than the maximum typed", [&] { typed ("250 %"); }, ""},
        {"a new value typed", [&] { typed ("40 %"); }, "[v]"},
        {"a drag",
         [&]
         {
             // An upward drag in two steps gives one gesture holding two writes, "[vv]".
             window.press (at);
             window.drag (at + juce::Point<float> (0.0f, -10.0f));
             window.drag (at + juce::Point<float> (0.0f, -20.0f));
             window.release (at + juce::Point<float> (0.0f, -20.0f));
         },
         "[vv]"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.action);
        host.events.clear();
        row.act();
        // A refused or unchanged entry ends editing without any write, so waiting for the editor
        // to close is the only sign that the row is finished.
        uitest::runMessageLoopUntil ([&] { return !box.isEditing(); });
        EXPECT_EQ (host.of (tree, "control_color_amount"), row.events);
    }
    // The typed 40 % followed by the 20 px upward drag leaves 53%, which ties the "[vv]" row to a
    // real rise from the typed value.
    EXPECT_EQ (box.getDisplayText(), "53%");
}

// Outside changes (automation, presets, MIDI) reach the controls and are never written back:
// the host sees the outside write alone, with no gesture of the editor's.
TEST_F (PanelTest, OutsideChangesReachTheControlsWithoutAnyWriteOrGesture)
{
    // No window and no display are needed: the controls follow the tree through their bindings,
    // which the message loop drives.
    PanelBoard board (tree, midi, hover);
    uitest::GestureHost host (processor);
    const struct
    {
        const char* id;
        float value;
        std::function<juce::String()> shown;
        juce::String expected;
    } rows[] = {
        {"control_compressor_macro", 64.0f,
         [&] { return juce::String (juce::roundToInt (board.control.compressorKnob.slider.getValue())); }, "64"},
        {"control_color_amount", 55.0f, [&] { return board.control.colorBox.getDisplayText(); }, "55%"},
        {"atmosphere_delay_rate", 0.0f, [&] { return board.atmosphere.rateBox.getDisplayText(); }, "1/2"},
        {"character_low_cut", 0.5f, [&] { return juce::String (board.character.cutRangeSlider.getMinValue(), 2); },
         "0.50"},
        {"control_deesser_listen", 1.0f,
         [&] { return juce::String ((int)board.control.listenButton.getToggleState()); }, "1"},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        host.events.clear();
        // setValueNotifyingHost records a bare "v" with no gesture around it.
        paneltest::setFromOutside (tree, row.id, row.value);
        // The binding passes the change on asynchronously, so the loop runs until the control
        // shows the expected text; on failure the shown text is printed.
        EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return row.shown() == row.expected; })) << row.shown();
        // Exactly "v": any gesture or second write would mean the control wrote the outside value
        // back.
        EXPECT_EQ (host.of (tree, row.id), "v") << "only the outside write";
    }
}

// The value bubbles say the value in its unit at a precision a user reads, never the raw number.
TEST_F (PanelTest, BubblesShowTheValueWithItsUnit)
{
    // formatValue rounds percent to whole numbers (12.5 gives 13%), gives decibels one decimal
    // with a sign and no minus on a rounded zero (-0.04 gives 0.0 dB), and switches hertz to kHz
    // once rounding reaches 1000 (999.6 gives 1.0 kHz). The cutFrequency texts fit 20 Hz times
    // 1000 to the power of the value: 0.5 gives about 632 Hz and 0.8 about 5023 Hz, shown as 5.0
    // kHz.
    const struct
    {
        ValueUnit unit;
        double value;
        const char* text;
    } units[] = {
        {ValueUnit::percent, 20.0, "20%"},
        {ValueUnit::percent, 12.5, "13%"},
        {ValueUnit::percent, 0.4, "0%"},
        {ValueUnit::decibels, 6.0, "+6.0 dB"},
        {ValueUnit::decibels, -3.46, "-3.5 dB"},
        {ValueUnit::decibels, -0.04, "0.0 dB"},
        {ValueUnit::decibels, 12.0, "+12.0 dB"},
        {ValueUnit::seconds, 1.2, "1.2 s"},
        {ValueUnit::hertz, 5200.0, "5.2 kHz"},
        {ValueUnit::hertz, 440.0, "440 Hz"},
        {ValueUnit::hertz, 999.6, "1.0 kHz"},
        {ValueUnit::cutFrequency, 0.0, "20 Hz"},
        {ValueUnit::cutFrequency, 0.5, "632 Hz"},
        {ValueUnit::cutFrequency, 0.8, "5.0 kHz"},
        {ValueUnit::cutFrequency, 1.0, "20.0 kHz"},
    };
    for (const auto& row : units)
        EXPECT_EQ (formatValue (row.unit, row.value), row.text) << row.value;

    // What the panels' own sliders show while dragged.
    PanelBoard board (tree, midi, hover);
    // The panels' sliders must give the same text as formatValue for their unit, so 55.5 on the
    // gate slider rounds to 56%.
    const struct
    {
        const char* name;
        juce::Slider& slider;
        double value;
        const char* text;
    } sliders[] = {
        {"compressor", board.control.compressorKnob.slider, 20.0, "20%"},
        {"gate", board.control.gateSlider, 55.5, "56%"},
        {"low band", board.character.lowSlider, 6.0, "+6.0 dB"},
        {"mid band", board.character.midSlider, -12.0, "-12.0 dB"},
        {"Air+", board.character.airSlider, 35.0, "35%"},
        {"Character cut", board.character.cutRangeSlider, 0.8, "5.0 kHz"},
        {"Atmosphere cut", board.atmosphere.cutRangeSlider, 0.0, "20 Hz"},
        {"retune", board.pitcher.retuneKnob.slider, 35.0, "35%"},
        {"texture intensity", board.texture.intensityKnob.slider, 100.0, "100%"},
    };
    for (const auto& row : sliders)
        EXPECT_EQ (row.slider.getTextFromValue (row.value), row.text) << row.name;
}

// A click on a cut thumb exactly where it is drawn never moves it; a press beside the thumbs
// brings the nearer one to the press; a drag from a thumb moves it by the drag's distance.
TEST_F (PanelTest, CutThumbsAreHeldWhereTheyAreDrawn)
{
    UI_NEEDS_DISPLAY();
    // A fixed theme fixes the accent colour that drawnThumbs looks for in the painted pixels.
    uitest::ScopedTheme theme (1);
    PanelBoard board (tree, midi, hover);
    paneltest::OffscreenWindow window (board);

    struct Slider
    {
        const char* name;
        juce::Slider& slider;
        const char *lowId, *highId;
    };
    const Slider sliders[] = {
        {"Character", board.character.cutRangeSlider, "character_low_cut", "character_high_cut"},
        {"Atmosphere", board.atmosphere.cutRangeSlider, "atmosphere_low_cut", "atmosphere_high_cut"},
    };

    // The thumbs' drawn centres, found in the painted slider: the runs of the thumb's own colour.
    const auto drawnThumbs = [] (juce::Slider& s)
    {
        // The middle row of the painted slider is scanned for runs of the accent colour, and each
        // run's midpoint is taken as a thumb's centre.
        const auto image = uitest::paint (s);
        const auto fill = getTheme (1).accent.getARGB();
        const int y = s.getHeight() / 2;
        std::vector<float> centres;
        for (int x = 0; x < image.getWidth();)
        {
            if (uitest::argb (image, x, y) != fill)
            {
                ++x;
                continue;
            }
            const int start = x;
            while (x < image.getWidth() && uitest::argb (image, x, y) == fill)
                ++x;
            // x stops on the first pixel past the run, so a run over pixels 40 to 51 gives (40 +
            // 52) / 2 = 46.
            centres.push_back ((float)(start + x) / 2.0f);
        }
        return centres;
    };

    // Offsets and distances are in pixels of the 171 px track, so 0.2 * 171 is a fifth of the
    // range. A press 34.2 px right of a low thumb at 0.2 brings that thumb to the press, 0.4. A
    // drag of 17.1 px from 5 px inside the thumb moves it by the drag alone, to 0.3. A drag of the
    // high thumb 42.75 px left takes it from 0.8 to 0.55.
    const struct
    {
        const char* what;
        float low, high;
        int thumb;           // 0 the low thumb, 1 the high one
        float offset, moved; // where, from the thumb's drawn centre; how far (0 a click)
        float lowAfter, highAfter;
    } cases[] = {
        {"low thumb at its end, on its centre", 0.0f, 1.0f, 0, 0.0f, 0.0f, 0.0f, 1.0f},
        {"high thumb at its end, on its centre", 0.0f, 1.0f, 1, 0.0f, 0.0f, 0.0f, 1.0f},
        {"low thumb, 4 px right of its centre", 0.3f, 0.7f, 0, 4.0f, 0.0f, 0.3f, 0.7f},
        {"high thumb, 4 px left of its centre", 0.3f, 0.7f, 1, -4.0f, 0.0f, 0.3f, 0.7f},
        {"beside the low thumb, a fifth of the track on", 0.2f, 0.8f, 0, 0.2f * 171.0f, 0.0f, 0.4f, 0.8f},
        {"drag from the low thumb's edge", 0.2f, 0.8f, 0, 5.0f, 0.1f * 171.0f, 0.3f, 0.8f},
        {"drag the high thumb down", 0.2f, 0.8f, 1, -2.0f, -0.25f * 171.0f, 0.2f, 0.55f},
    };

    for (const auto& s : sliders)
    {
        // 207 px wide: a 171 px drawn track from x 18.
        ASSERT_EQ (s.slider.getWidth(), 207);
        // The counter sees writes from any source, including a write of an unchanged value, which
        // the gesture host would show only as "v".
        paneltest::WriteCounter counter (tree);
        counter.watch (s.lowId);
        counter.watch (s.highId);
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (s.name) + ": " + c.what);
            // The high end goes to its top first, so the low end is set while the high one is at
            // 1, whatever the previous case left.
            paneltest::setFromOutside (tree, s.highId, 1.0f);
            paneltest::setFromOutside (tree, s.lowId, c.low);
            paneltest::setFromOutside (tree, s.highId, c.high);
            // The thumbs catch up a moment after the last case's release.
            const auto end = juce::Time::getMillisecondCounter() + 2000;
            while ((std::abs (s.slider.getMinValue() - c.low) > 1.0e-6 ||
                    std::abs (s.slider.getMaxValue() - c.high) > 1.0e-6) &&
                   juce::Time::getMillisecondCounter() < end)
                uitest::runMessageLoop (10);

            const auto thumbs = drawnThumbs (s.slider);
            ASSERT_EQ (thumbs.size(), 2u);
            const auto origin = board.getLocalPoint (&s.slider, juce::Point<int>()).toFloat();
            // The press point is the thumb's drawn centre moved by the case's offset, at the same
            // height used for the thumbs in the gesture test.
            const juce::Point<float> at (origin.x + thumbs[(size_t)c.thumb] + c.offset, origin.y + 12.0f);

            // The reset comes after the setup writes, so only writes caused by the press, drag and
            // release are counted.
            counter.reset();
            window.press (at);
            if (c.moved != 0.0f)
            {
                window.drag (at + juce::Point<float> (c.moved * 0.5f, 0.0f));
                window.drag (at + juce::Point<float> (c.moved, 0.0f));
            }
            window.release (at + juce::Point<float> (c.moved, 0.0f));
            // An unchanged case has nothing to wait for, so it gives a fixed 40 ms for any stray
            // write to appear; the other cases poll until both ends are within 0.004 of their
            // targets.
            if (c.lowAfter == c.low && c.highAfter == c.high)
                uitest::runMessageLoop (40); // time for a move that must not come
            else
                uitest::runMessageLoopUntil (
                    [&]
                    {
                        return std::abs (paneltest::natural (tree, s.lowId) - c.lowAfter) <= 0.004f &&
                               std::abs (paneltest::natural (tree, s.highId) - c.highAfter) <= 0.004f;
                    });

            EXPECT_NEAR (paneltest::natural (tree, s.lowId), c.lowAfter, 0.004f);
            EXPECT_NEAR (paneltest::natural (tree, s.highId), c.highAfter, 0.004f);
            if (c.lowAfter == c.low && c.highAfter == c.high)
            {
                // In a pure click even a write of the same value counts as a fault, since the
                // counter sees every notification.
                EXPECT_EQ (counter.count (s.lowId) + counter.count (s.highId), 0) << "a click wrote";
            }
        }
    }
}
