#include <gtest/gtest.h>

#include "presets/MasterPresetFiles.h"
#include "presets/PresetTestSupport.h"
#include "presets/MasterPresetLibrary.h"
#include "processor/EditorContext.h"
#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

namespace
{
} // namespace

// The master presets are read when a view first asks for them, not when the processor is built,
// and every later view gets the same library with its selection.
TEST (EditorContext, MasterPresetLibraryIsReadOnFirstUseAndKept)
{
    test::CleanUserFolder clean;
    MivoraAudioProcessor processor;
    EditorContext& context = processor;

    ASSERT_TRUE (saveUserPresets ({presettest::userPreset ("Written after the processor")}));
    auto& library = context.getMasterPresetLibrary();
    ASSERT_EQ (library.getUserPresets().size(), 1u);
    EXPECT_EQ (library.getUserPresets()[0].name, "Written after the processor");

    ModulePresetSelection selection (context.getValueTreeState());
    ASSERT_TRUE (library.selectMasterPreset ("Written after the processor", selection));
    EXPECT_EQ (&context.getMasterPresetLibrary(), &library);
    EXPECT_EQ (context.getMasterPresetLibrary().getSelectedPresetName(), "Written after the processor");
}

// What a view reads before any audio ran, and the settings it writes.
TEST (EditorContext, MetersStartSilentAndSettingsRoundTrip)
{
    test::CleanUserFolder clean;
    MivoraAudioProcessor processor;
    EditorContext& context = processor;

    for (const float level : {context.getInputLevelDb(), context.getOutputLevelDb(), context.getReverbSendInDb(),
                              context.getReverbSendOutDb(), context.getDelaySendInDb(), context.getDelaySendOutDb()})
        EXPECT_EQ (level, -100.0f);
    EXPECT_EQ (context.getReverbDuckingDb(), 0.0f);
    EXPECT_EQ (context.getDelayDuckingDb(), 0.0f);

    context.setInputSource (2);
    context.setInstrumentSource (1);
    context.setLaunchMasterPreset ("Night Show");
    EXPECT_EQ (context.getInputSource(), 2);
    EXPECT_EQ (context.getInstrumentSource(), 1);
    EXPECT_EQ (context.getLaunchMasterPreset(), "Night Show");
}
