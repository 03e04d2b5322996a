#include "ui/PanelTestSupport.h"

#include <thread>

using paneltest::PanelBoard;
using paneltest::PanelTest;

// The radio pairs whose second button alone is bound: clicks choose the mode, and an outside
// change back to the first mode (from the message thread or the audio thread) shows the first
// button on, never both off.
TEST_F (PanelTest, ModePairsShowTheModeInEffect)
{
    UI_NEEDS_DISPLAY();
    PanelBoard board (tree, midi, hover);
    paneltest::OffscreenWindow window (board);

    struct Row
    {
        const char* id;
        juce::Button& first;
        juce::Button& second;
    };
    const Row rows[] = {
        {"control_gate_mode", board.control.gateButton, board.control.aiButton},
        {"power_post_atmosphere", board.texture.firstModeButton, board.texture.secondModeButton},
        {"motion_bus_mix", board.motion.firstModeButton, board.motion.secondModeButton},
    };

    const auto expectMode = [&] (const Row& row, bool secondMode)
    {
        EXPECT_EQ (row.first.getToggleState(), !secondMode);
        EXPECT_EQ (row.second.getToggleState(), secondMode);
        EXPECT_EQ (paneltest::natural (tree, row.id), secondMode ? 1.0f : 0.0f);
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.id);
        expectMode (row, false);

        window.click (board.centreOf (row.second));
        expectMode (row, true);
        window.click (board.centreOf (row.first));
        expectMode (row, false);
        window.click (board.centreOf (row.first));
        expectMode (row, false);

        paneltest::setFromOutside (tree, row.id, 1.0f);
        expectMode (row, true);
        paneltest::setFromOutside (tree, row.id, 0.0f);
        expectMode (row, false);

        // Automation arrives on the audio thread; the buttons follow on the message thread.
        paneltest::setFromOutside (tree, row.id, 1.0f);
        std::thread host ([&] { paneltest::setFromOutside (tree, row.id, 0.0f); });
        host.join();
        uitest::runMessageLoop (50);
        expectMode (row, false);
    }
}
