#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

namespace
{
struct ValueChanges final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override {}
    std::vector<float> values;
};
} // namespace

// The built plug-in in JUCE's own VST3 host: opening its first editor moves the reverb decay
// to the first Atmosphere entry's 1.2 and the host hears of it without any audio running (the
// view is built before the host attaches it); a second editor changes nothing.
TEST (EditorInHost, FirstEditorOfAFreshInstanceSetsTheDecayTheHostSees)
{
    UI_NEEDS_DISPLAY();
    test::CleanUserFolder clean;
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, juce::File (MIVORA_VST3_PATH).getFullPathName());
    ASSERT_FALSE (found.isEmpty());
    juce::String error;
    auto plugin = format.createInstanceFromDescription (*found[0], 48000.0, 512, error);
    ASSERT_NE (plugin, nullptr) << error;

    auto* decay = plugin->getParameters()[24];
    ASSERT_EQ (decay->getName (100), "Atmosphere Reverb Decay");
    EXPECT_NEAR (decay->getValue(), (1.8f - 0.1f) / 9.9f, 1.0e-4f);
    ValueChanges changes;
    decay->addListener (&changes);

    // With a condition, waits for it while the editor is open; without, gives a change that must
    // not come the time to come.
    const auto openAndClose = [&] (const std::function<bool()>& arrived)
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // The plug-in's view is attached, and its events run, once the host's window is on screen.
        editor->setTopLeftPosition (-3000, -3000);
        editor->addToDesktop (0);
        editor->setVisible (true);
        if (arrived)
            uitest::runMessageLoopUntil (arrived);
        else
            uitest::runMessageLoop (300);
        // Deleting the window detaches the plug-in's view before the window leaves the desktop.
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        uitest::runMessageLoop (50);
    };

    openAndClose (
        [&] { return !changes.values.empty() && std::abs (decay->getValue() - (1.2f - 0.1f) / 9.9f) <= 1.0e-4f; });
    EXPECT_NEAR (decay->getValue(), (1.2f - 0.1f) / 9.9f, 1.0e-4f);
    ASSERT_FALSE (changes.values.empty());
    EXPECT_NEAR (changes.values.back(), (1.2f - 0.1f) / 9.9f, 1.0e-4f);

    changes.values.clear();
    openAndClose (nullptr);
    EXPECT_TRUE (changes.values.empty());
    EXPECT_NEAR (decay->getValue(), (1.2f - 0.1f) / 9.9f, 1.0e-4f);
    decay->removeListener (&changes);
}
