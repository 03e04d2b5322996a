#include <gtest/gtest.h>

#include <functional>

#include "presets/MasterPresetFiles.h"
#include "presets/PresetOperations.h"
#include "ui/EditorTestSupport.h"

namespace
{
// Every parameter's host events are gestures holding values, and each value of a preset is a
// gesture of its own: "[v]" repeated.
::testing::AssertionResult oneGesturePerValue (const uitest::GestureHost& host)
{
    for (const auto& [index, events] : host.events)
        if (!uitest::GestureHost::allWrapped (events) ||
            events.retainCharacters ("[").length() != events.retainCharacters ("v").length())
            return ::testing::AssertionFailure() << "parameter " << index << ": " << events;
    return ::testing::AssertionSuccess();
}

int valuesWritten (const uitest::GestureHost& host)
{
    int n = 0;
    for (const auto& [index, events] : host.events)
        n += events.retainCharacters ("v").length();
    return n;
}
} // namespace

// The editor's preset actions reach a host recording touch automation as the controls do: every
// value a module preset, a master preset, the browser's RESET, an import, a change of instrument
// category writes is inside a gesture of its own, begun and ended.
TEST (EditorGestures, PresetActionsWriteInsideHostGestures)
{
    UI_NEEDS_DISPLAY();
    test::CleanUserFolder clean;
    MivoraAudioProcessor processor;
    auto& tree = processor.getValueTreeState();

    auto open = std::make_unique<uitest::OpenEditor> (processor);
    open->putOnDesktop ({-3000, -3000});
    auto& v = open->view();

    MasterPreset incoming = captureMasterPreset (tree, "From a friend", 1, 2, 3, 1);
    for (auto& value : incoming.values)
        if (value.id == "control_compressor_macro")
            value.value = 66.0f;
    const auto folder = clean.folder.getChildFile ("downloads");
    ASSERT_TRUE (folder.createDirectory());
    const auto file = folder.getChildFile ("friend.mvpreset");
    ASSERT_TRUE (writePresetFile (incoming, file));

    const struct
    {
        const char* action;
        std::function<void()> act;
        bool writes;
        std::function<void()> before = {}; // unrecorded, as another writer would
    } rows[] = {
        {"module selector",
         [&] { v.atmosphereFrame.presetSelector.setSelectedItemIndex (8, juce::sendNotificationSync); }, true},
        {"module >", [&] { v.controlFrame.nextButton.triggerClick(); }, true},
        {"character selector",
         [&] { v.characterFrame.presetSelector.setSelectedItemIndex (2, juce::sendNotificationSync); }, true},
        {"master >", [&] { v.topBar.nextPresetButton.triggerClick(); }, true},
        {"master > again", [&] { v.topBar.nextPresetButton.triggerClick(); }, true},
        {"master <", [&] { v.topBar.previousPresetButton.triggerClick(); }, true},
        {"favourite", [&] { v.topBar.favoriteButton.triggerClick(); }, false},
        {"browser RESET",
         [&]
         {
             open->click ({244, 28}, juce::ModifierKeys::rightButtonModifier);
             auto* popup = uitest::findOpenRightClickPopup();
             ASSERT_NE (popup, nullptr);
             popup->resetButton.triggerClick();
         },
         true, [&] { test::setParam (processor, "control_compressor_macro", 99.0f); }},
        {"import", [&] { v.presetBrowser.importPresetFile (file); }, true},
        {"instrument EQ category, with its last gains",
         [&] { v.instrumentEqView.categoryBox.setSelectedItemIndex (2, juce::sendNotificationSync); }, true},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.action);
        if (row.before)
            row.before();
        uitest::GestureHost host (processor);
        row.act();
        if (row.writes)
            EXPECT_TRUE (uitest::runMessageLoopUntil ([&] { return valuesWritten (host) > 0; })) << "nothing written";
        else
            uitest::runMessageLoop (30);
        EXPECT_TRUE (oneGesturePerValue (host));
    }
    EXPECT_FLOAT_EQ (open->value ("control_compressor_macro"), 66.0f) << "the import was applied";
}
