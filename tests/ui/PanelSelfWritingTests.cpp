/*
 * Tests of the controls that write their own parameters. The first test builds a table in which
 * each row has a user change, the parameters and natural values it must write, an outside write to
 * apply, and the text the control must show afterwards. A WriteCounter on the tree counts writes
 * per watched id, so each user change must write each parameter exactly once and the later
 * copy-back must write nothing more. The second test sets parameters before the board is built and
 * checks what the boxes show at construction. This includes a crossed cut range, which is shown in
 * order while the parameters are left as they are.
 */
#include "ui/PanelTestSupport.h"

#include <functional>

using paneltest::PanelBoard;
using paneltest::PanelTest;

// The controls that write themselves (value boxes, cut sliders, selectors): a user change writes
// each of its parameters exactly once, snapped and in the parameter's units; an outside change
// reaches the control and nothing is written back.
TEST_F (PanelTest, SelfWritingControlsWriteOnceAndFollowWithoutWritingBack)
{
    PanelBoard board (tree, midi, hover);
    // A typed entry takes the keyboard focus, which only a control on screen can have.
    paneltest::OffscreenWindow window (board);

    // userChange makes the change, written lists each id with its expected natural value, and
    // shown reads the control's current text for comparison.
    struct Row
    {
        const char* name;
        std::function<void()> userChange;
        std::vector<std::pair<juce::String, float>> written;
        juce::String outsideId;
        float outsideValue;
        std::function<juce::String()> shown;
        juce::String shownAfterOutside;
    };

    auto& control = board.control;
    auto& character = board.character;
    auto& atmosphere = board.atmosphere;
    auto& pitcher = board.pitcher;
    // beginTextEdit creates the text editor as the box's first child. The text is set without
    // notification and Return commits it. Here the ASSERT_NE only returns from this lambda.
    const auto typeInto = [] (DragValueBox& box, const char* text)
    {
        box.beginTextEdit();
        auto* editor = dynamic_cast<juce::TextEditor*> (box.getChildComponent (0));
        ASSERT_NE (editor, nullptr);
        editor->setText (text, false);
        editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    };
    // Two decimals for each end; 0.25 and 0.5 read "0.25 0.50".
    const auto cutText = [] (juce::Slider& s)
    { return juce::String (s.getMinValue(), 2) + " " + juce::String (s.getMaxValue(), 2); };

    // The selector ids are one above the parameter values: key id 8 writes 7 and scale id 3 writes
    // 2. A cut slider's change writes both of its ids, including the end that did not move.
    const Row rows[] = {
        {"colour box",
         [&] { typeInto (control.colorBox, "42"); },
         {{"control_color_amount", 42.0f}},
         "control_color_amount",
         55.0f,
         [&] { return control.colorBox.getDisplayText(); },
         "55%"},
        // The box is in kHz and clamps what is typed; the parameter is in Hz.
        {"frequency box",
         [&] { typeInto (control.freqBox, "20"); },
         {{"control_deesser_freq", 12000.0f}},
         "control_deesser_freq",
         3300.0f,
         [&] { return control.freqBox.getDisplayText(); },
         "3.3kHz"},
        {"decay box",
         [&] { atmosphere.decayBox.setValue (4.0, true); },
         {{"atmosphere_reverb_decay", 4.0f}},
         "atmosphere_reverb_decay",
         10.0f,
         [&] { return atmosphere.decayBox.getDisplayText(); },
         "10.0s"},
        {"rate box",
         [&] { atmosphere.rateBox.setSelectedIndex (0, true); },
         {{"atmosphere_delay_rate", 0.0f}},
         "atmosphere_delay_rate",
         3.0f,
         [&] { return atmosphere.rateBox.getDisplayText(); },
         "1/16"},
        {"Character cut",
         [&] { character.cutRangeSlider.setMinValue (0.25, juce::sendNotificationSync); },
         {{"character_low_cut", 0.25f}, {"character_high_cut", 1.0f}},
         "character_high_cut",
         0.5f,
         [&] { return cutText (character.cutRangeSlider); },
         "0.25 0.50"},
        {"Atmosphere cut",
         [&] { atmosphere.cutRangeSlider.setMaxValue (0.75, juce::sendNotificationSync); },
         {{"atmosphere_low_cut", 0.0f}, {"atmosphere_high_cut", 0.75f}},
         "atmosphere_low_cut",
         0.5f,
         [&] { return cutText (atmosphere.cutRangeSlider); },
         "0.50 0.75"},
        // The selectors do not follow outside changes at all.
        {"key selector",
         [&] { pitcher.keyBox.setSelectedId (8); },
         {{"pitcher_key", 7.0f}},
         "pitcher_key",
         5.0f,
         [&] { return pitcher.keyBox.getText(); },
         "G"},
        {"scale selector",
         [&] { pitcher.scaleBox.setSelectedId (3); },
         {{"pitcher_scale", 2.0f}},
         "pitcher_scale",
         1.0f,
         [&] { return pitcher.scaleBox.getText(); },
         "Natural Minor"},
    };

    paneltest::WriteCounter counter (tree);
    // The frequency box is typed into once and then set back to 5.2 before any id is watched. This
    // makes the frequency row's typing a real change from "5.2kHz" to "12.0kHz"; from a box
    // already showing 12.0kHz the display would not change and the row would fail.
    typeInto (control.freqBox, "20");
    uitest::runMessageLoopUntil ([&] { return control.freqBox.getDisplayText() == "12.0kHz"; });
    EXPECT_EQ (control.freqBox.getDisplayText(), "12.0kHz") << "typed 20, clamped to the box's range";
    control.freqBox.setValue (5.2, true);

    // Every id a row writes, and every outside id, is watched before the rows run so all their
    // writes are counted.
    for (const auto& row : rows)
        for (const auto& w : row.written)
            counter.watch (w.first);
    for (const auto& row : rows)
        counter.watch (row.outsideId);

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Counts start from zero for each row, so earlier rows' writes do not leak into this one.
        counter.reset();
        // Saved so the wait can detect that the display has taken the user's change.
        const auto shownBefore = row.shown();
        row.userChange();
        // The combo box and the typed entry write asynchronously.
        uitest::runMessageLoopUntil (
            [&]
            {
                // The loop only waits until each id has been written at least once; the check
                // below then requires exactly one write each.
                for (const auto& w : row.written)
                    if (counter.count (w.first) == 0)
                        return false;
                return row.shown() != shownBefore;
            });
        EXPECT_NE (row.shown(), shownBefore) << "the control shows the user's change";
        for (const auto& w : row.written)
        {
            EXPECT_EQ (counter.count (w.first), 1) << w.first;
            EXPECT_NEAR (paneltest::natural (tree, w.first), w.second, 1.0e-3f) << w.first;
        }

        // After a tick any copy-back from the parameters to the control has run, and it must not
        // have added a write.
        paneltest::waitOneTick();
        for (const auto& w : row.written)
            EXPECT_EQ (counter.count (w.first), 1) << "the copy-back wrote " << w.first << " back";

        // After this reset the only write expected on the outside id is the outside write itself.
        counter.reset();
        paneltest::setFromOutside (tree, row.outsideId, row.outsideValue);
        uitest::runMessageLoopUntil ([&] { return row.shown() == row.shownAfterOutside; });
        EXPECT_EQ (row.shown(), row.shownAfterOutside);
        EXPECT_EQ (counter.count (row.outsideId), 1) << "only the outside write";
        EXPECT_NEAR (paneltest::natural (tree, row.outsideId), row.outsideValue, 1.0e-3f);
    }
}

TEST_F (PanelTest, BoxesShowTheParametersTheyFindWhenBuilt)
{
    // Written before the board exists, so the controls can only show these values by reading the
    // tree when they are built.
    paneltest::setFromOutside (tree, "control_deesser_freq", 7400.0f);
    paneltest::setFromOutside (tree, "atmosphere_delay_rate", 3.0f);
    paneltest::setFromOutside (tree, "atmosphere_low_cut", 0.8f);
    paneltest::setFromOutside (tree, "atmosphere_high_cut", 0.3f);
    paneltest::setFromOutside (tree, "pitcher_key", 3.0f);
    PanelBoard board (tree, midi, hover);

    // The colour and decay boxes show whatever the tree holds, since this test wrote neither of
    // them; the rate value 3 shows as "1/16" and the key 3 as "D#".
    EXPECT_EQ (board.control.colorBox.getDisplayText(), "100%");
    EXPECT_EQ (board.control.freqBox.getDisplayText(), "7.4kHz");
    EXPECT_EQ (board.atmosphere.decayBox.getDisplayText(), "1.8s");
    EXPECT_EQ (board.atmosphere.rateBox.getDisplayText(), "1/16");
    EXPECT_EQ (board.pitcher.keyBox.getText(), "D#");
    EXPECT_EQ (board.pitcher.scaleBox.getText(), "Chromatic");
    // A low cut above the high cut shows ordered; the parameters stay as they are.
    EXPECT_NEAR (board.atmosphere.cutRangeSlider.getMinValue(), 0.3, 1.0e-6);
    EXPECT_NEAR (board.atmosphere.cutRangeSlider.getMaxValue(), 0.8, 1.0e-6);
    // After a tick the crossed values are still in the tree, so showing them in order wrote
    // nothing back.
    paneltest::waitOneTick();
    EXPECT_NEAR (paneltest::natural (tree, "atmosphere_low_cut"), 0.8f, 1.0e-6f);
    EXPECT_NEAR (paneltest::natural (tree, "atmosphere_high_cut"), 0.3f, 1.0e-6f);

    // An outside key change after construction leaves the selector's text unchanged.
    paneltest::setFromOutside (tree, "pitcher_key", 5.0f);
    paneltest::waitOneTick();
    EXPECT_EQ (board.pitcher.keyBox.getText(), "D#") << "the selector keeps what it found";
}
