#include <gtest/gtest.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/TestSupport.h"
#include "ui/UiTestSupport.h"

namespace
{
struct ValueChanges final : juce::AudioProcessorParameter::Listener
{
    void parameterValueChanged (int, float newValue) override { values.push_back (newValue); }
    void parameterGestureChanged (int, bool) override { ++gestures; }
    std::vector<float> values;
    int gestures = 0;
};
} // namespace

// The built plug-in in JUCE's own VST3 host: a fresh instance holds the first module presets (the
// reverb decay at the first Atmosphere entry's 1.2) when the host first reads it, and opening its
// editor sends the host nothing, neither then nor after the host set values of its own.
TEST (EditorInHost, OpeningTheEditorKeepsWhatTheHostSees)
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

    const auto parameterNamed = [&] (const juce::String& name) -> juce::AudioProcessorParameter*
    {
        for (auto* parameter : plugin->getParameters())
            if (parameter->getName (100) == name)
                return parameter;
        return nullptr;
    };
    auto* decay = parameterNamed ("Atmosphere Reverb Decay");
    auto* compressorCurve = parameterNamed ("Control Compressor Curve");
    auto* reverbCurve = parameterNamed ("Atmosphere Reverb Curve");
    ASSERT_TRUE (decay != nullptr && compressorCurve != nullptr && reverbCurve != nullptr);
    EXPECT_NEAR (decay->getValue(), (1.2f - 0.1f) / 9.9f, 1.0e-4f);
    EXPECT_EQ (compressorCurve->getCurrentValueAsText(), "Polish");
    EXPECT_EQ (reverbCurve->getCurrentValueAsText(), "Close Quarters");

    ValueChanges changes;
    for (auto* parameter : plugin->getParameters())
        parameter->addListener (&changes);

    const auto openAndClose = [&]
    {
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr);
        // The plug-in's view is attached, and its events run, once the host's window is on screen.
        editor->setTopLeftPosition (-3000, -3000);
        editor->addToDesktop (0);
        editor->setVisible (true);
        uitest::runMessageLoop (300);
        // Deleting the window detaches the plug-in's view before the window leaves the desktop.
        plugin->editorBeingDeleted (editor.get());
        editor.reset();
        uitest::runMessageLoop (50);
    };

    openAndClose();
    EXPECT_TRUE (changes.values.empty());
    EXPECT_EQ (changes.gestures, 0);
    EXPECT_NEAR (decay->getValue(), (1.2f - 0.1f) / 9.9f, 1.0e-4f);

    // The host's own values: a 5 s decay, "Dual Drive", "Cathedral".
    decay->setValueNotifyingHost ((5.0f - 0.1f) / 9.9f);
    compressorCurve->setValueNotifyingHost (compressorCurve->getValueForText ("Dual Drive"));
    reverbCurve->setValueNotifyingHost (reverbCurve->getValueForText ("Cathedral"));
    uitest::runMessageLoop (50);
    changes.values.clear();
    changes.gestures = 0;

    openAndClose();
    EXPECT_TRUE (changes.values.empty());
    EXPECT_EQ (changes.gestures, 0);
    EXPECT_NEAR (decay->getValue(), (5.0f - 0.1f) / 9.9f, 1.0e-4f);
    EXPECT_EQ (compressorCurve->getCurrentValueAsText(), "Dual Drive");
    EXPECT_EQ (reverbCurve->getCurrentValueAsText(), "Cathedral");
    for (auto* parameter : plugin->getParameters())
        parameter->removeListener (&changes);
}
