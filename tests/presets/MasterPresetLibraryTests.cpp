#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "presets/FactoryPresets.h"
#include "presets/MasterPresetFiles.h"
#include "presets/MasterPresetLibrary.h"

using presettest::valueOf;

namespace
{

struct MasterPresetLibraryTest : ::testing::Test
{
    void writeUserPresets (const std::vector<MasterPreset>& list) { ASSERT_TRUE (saveUserPresets (list)); }

    test::CleanUserFolder clean;
    MivoraAudioProcessor processor;
    ModulePresetSelection selection{processor.getValueTreeState()};
};
} // namespace

TEST_F (MasterPresetLibraryTest, LookupAndBrowsingOrderPutUserPresetsBeforeFactory)
{
    writeUserPresets (
        {presettest::userPreset ("Mine", 11), presettest::userPreset ("Pop", 22), presettest::userPreset ("Mine", 33)});
    MasterPresetLibrary library (processor.getValueTreeState());

    const auto names = library.getAllMasterPresetNames();
    ASSERT_EQ (names.size(), 1 + 3 + 49);
    EXPECT_EQ (names[0], "Default");
    EXPECT_EQ (names[1], "Mine");
    EXPECT_EQ (names[4], "Natural");
    EXPECT_EQ (names[names.size() - 1], "Quillon");

    // The user "Pop" hides the factory one; a repeated user name finds its first preset.
    ASSERT_NE (library.findMasterPreset ("Pop"), nullptr);
    EXPECT_TRUE (library.findMasterPreset ("Pop")->isUser);
    EXPECT_EQ (library.findMasterPreset ("Mine")->values[0].value, 11.0f);
    EXPECT_FALSE (library.findMasterPreset ("Jazz")->isUser);
    EXPECT_EQ (library.findMasterPreset ("jazz"), nullptr); // names are case-sensitive
    EXPECT_EQ (library.findMasterPreset ("Default"), &library.getDefaultPreset());
}

TEST_F (MasterPresetLibraryTest, SelectingAppliesAndAnUnknownNameChangesNothing)
{
    MasterPresetLibrary library (processor.getValueTreeState());
    EXPECT_TRUE (library.selectMasterPreset ("Lo-Fi", selection));
    EXPECT_EQ (library.getSelectedPresetName(), "Lo-Fi");
    EXPECT_FLOAT_EQ (valueOf (processor, "power_amount"), 35.0f);
    EXPECT_FLOAT_EQ (valueOf (processor, "atmosphere_reverb_curve"), 12.0f);

    test::setParam (processor, "power_amount", 3.0f);
    EXPECT_FALSE (library.selectMasterPreset ("No Such Preset", selection));
    EXPECT_EQ (library.getSelectedPresetName(), "Lo-Fi");
    EXPECT_FLOAT_EQ (valueOf (processor, "power_amount"), 3.0f);

    // Re-applying the selected preset restores its values.
    EXPECT_TRUE (library.selectMasterPreset (library.getSelectedPresetName(), selection));
    EXPECT_FLOAT_EQ (valueOf (processor, "power_amount"), 35.0f);
}

TEST_F (MasterPresetLibraryTest, SteppingWrapsAroundTheBrowsingOrder)
{
    writeUserPresets ({presettest::userPreset ("Mine", 11)});
    MasterPresetLibrary library (processor.getValueTreeState());

    library.stepMasterPreset (+1, selection); // nothing selected: ">" gives "Default"
    EXPECT_EQ (library.getSelectedPresetName(), "Default");
    library.stepMasterPreset (-1, selection); // wraps to the last factory preset
    EXPECT_EQ (library.getSelectedPresetName(), "Quillon");
    library.stepMasterPreset (+1, selection);
    EXPECT_EQ (library.getSelectedPresetName(), "Default");
    library.stepMasterPreset (+1, selection);
    EXPECT_EQ (library.getSelectedPresetName(), "Mine");
    EXPECT_FLOAT_EQ (valueOf (processor, "control_compressor_macro"), 11.0f);
    library.stepMasterPreset (+1, selection);
    EXPECT_EQ (library.getSelectedPresetName(), "Natural");

    MasterPresetLibrary fresh (processor.getValueTreeState());
    fresh.stepMasterPreset (-1, selection); // nothing selected: "<" gives the last factory preset
    EXPECT_EQ (fresh.getSelectedPresetName(), "Quillon");
}

// A user preset named like the first factory preset: ">" passes over the hidden factory entry
// (selecting the user preset again by its name) and then moves on instead of sticking.
TEST_F (MasterPresetLibraryTest, SteppingPassesANameSharedWithAFactoryPreset)
{
    const auto& factory = getFactoryPresets();
    writeUserPresets ({presettest::userPreset ("Mine", 11), presettest::userPreset (factory[0].name, 22)});
    MasterPresetLibrary library (processor.getValueTreeState());
    ASSERT_TRUE (library.selectMasterPreset ("Mine", selection));

    const struct
    {
        int delta;
        juce::String name;
        float compressor; // the user preset's value where the name finds it
    } steps[] = {
        {+1, factory[0].name, 22.0f}, // the user preset
        {+1, factory[0].name, 22.0f}, // the factory entry of that name still finds the user preset
        {+1, factory[1].name, -1.0f}, {-1, factory[0].name, 22.0f}, {-1, factory[0].name, 22.0f}, {-1, "Mine", 11.0f},
    };
    for (const auto& step : steps)
    {
        library.stepMasterPreset (step.delta, selection);
        EXPECT_EQ (library.getSelectedPresetName(), step.name);
        if (step.compressor >= 0.0f)
        {
            EXPECT_FLOAT_EQ (valueOf (processor, "control_compressor_macro"), step.compressor) << step.name;
        }
    }
}

TEST_F (MasterPresetLibraryTest, StartUpSelectsTheFirstMatchingPresetWithoutApplying)
{
    {
        // A new instance's decay is the first Atmosphere entry's, which no preset holds.
        MasterPresetLibrary library (processor.getValueTreeState());
        EXPECT_FALSE (library.selectFirstMatchingPreset());
        test::setParam (processor, "atmosphere_reverb_decay", 1.8f);
        EXPECT_TRUE (library.selectFirstMatchingPreset()); // every parameter at its default is "Default"
        EXPECT_EQ (library.getSelectedPresetName(), "Default");
    }

    applyMasterPresetValues (processor.getValueTreeState(),
                             *MasterPresetLibrary (processor.getValueTreeState()).findMasterPreset ("Rap"));
    test::setParam (processor, "control_gate_amount", 60.0f); // outside the 32: irrelevant to matching
    {
        MasterPresetLibrary library (processor.getValueTreeState());
        presettest::NotificationCounter counter (processor);
        EXPECT_TRUE (library.selectFirstMatchingPreset());
        EXPECT_EQ (library.getSelectedPresetName(), "Rap");
        EXPECT_EQ (counter.total, 0);
    }

    test::setParam (processor, "motion_amount", 1.0f);
    {
        MasterPresetLibrary library (processor.getValueTreeState());
        EXPECT_FALSE (library.selectFirstMatchingPreset());
        EXPECT_TRUE (library.getSelectedPresetName().isEmpty());

        // A later editor of the same processor: a selection left from before is dropped too.
        library.selectMasterPreset ("Rap", selection);
        test::setParam (processor, "motion_amount", 1.0f);
        EXPECT_FALSE (library.selectFirstMatchingPreset());
        EXPECT_TRUE (library.getSelectedPresetName().isEmpty());
    }
}

TEST_F (MasterPresetLibraryTest, SavingCapturesStoresAndStopsAtThirty)
{
    writeUserPresets (std::vector<MasterPreset> (29, presettest::userPreset ("Old", 1)));
    MasterPresetLibrary library (processor.getValueTreeState());
    selection.showEntry (PresetModule::atmosphere, 5);
    selection.showEntry (PresetModule::texture, 9); // shows nothing: stored as -1
    test::setParam (processor, "control_compressor_macro", 77.0f);

    ASSERT_TRUE (library.canAddUserPreset());
    EXPECT_EQ (library.saveCurrentStateAsNewMasterPreset ("   ", selection), MasterPresetLibrary::AddResult::emptyName);
    EXPECT_EQ (library.getUserPresets().size(), 29u);

    EXPECT_EQ (library.saveCurrentStateAsNewMasterPreset ("  Thirty ", selection),
               MasterPresetLibrary::AddResult::added);
    EXPECT_EQ (library.getSelectedPresetName(), "Thirty");
    ASSERT_EQ (library.getUserPresets().size(), 30u);
    const auto& saved = library.getUserPresets().back();
    EXPECT_EQ (saved.values.size(), 32u);
    EXPECT_EQ (saved.atmospherePresetIndex, 5);
    EXPECT_EQ (saved.powerPresetIndex, -1);
    const auto stored = loadUserPresets();
    ASSERT_EQ (stored.size(), 30u);
    EXPECT_EQ (stored.back().name, "Thirty");
    EXPECT_EQ (stored.back().values[0].value, 77.0f);

    // At 30 the operations refuse to start.
    EXPECT_FALSE (library.canAddUserPreset());
}

TEST_F (MasterPresetLibraryTest, TheLimitIsTestedOnlyWhenAnOperationStarts)
{
    // More than 30 in the file all load; adding stays refused until the list is below 30.
    std::vector<MasterPreset> many;
    for (int i = 0; i < 35; ++i)
        many.push_back (presettest::userPreset ("P" + juce::String (i), (float)i));
    writeUserPresets (many);
    MasterPresetLibrary library (processor.getValueTreeState());
    ASSERT_EQ (library.getUserPresets().size(), 35u);

    for (int i = 0; i < 5; ++i)
    {
        EXPECT_FALSE (library.canAddUserPreset()) << i;
        library.selectMasterPreset ("P" + juce::String (i), selection);
        ASSERT_EQ (library.deleteSelectedPreset(), MasterPresetLibrary::DeleteResult::deleted);
    }
    EXPECT_FALSE (library.canAddUserPreset()); // 30 left
    library.selectMasterPreset ("P5", selection);
    ASSERT_EQ (library.deleteSelectedPreset(), MasterPresetLibrary::DeleteResult::deleted);
    ASSERT_TRUE (library.canAddUserPreset()); // 29: an import chooser may open now

    // A save confirmed meanwhile makes 30; the import's result is not tested again.
    EXPECT_EQ (library.saveCurrentStateAsNewMasterPreset ("Saved", selection), MasterPresetLibrary::AddResult::added);
    EXPECT_EQ (library.addImportedPreset (presettest::userPreset ("Imported", 5), selection),
               MasterPresetLibrary::AddResult::added);
    EXPECT_EQ (library.getUserPresets().size(), 31u);
    EXPECT_EQ (loadUserPresets().size(), 31u);
    EXPECT_EQ (library.getSelectedPresetName(), "Imported");
}

TEST_F (MasterPresetLibraryTest, ImportStoresThenSelectsByName)
{
    writeUserPresets ({presettest::userPreset ("Twin", 10)});
    MasterPresetLibrary library (processor.getValueTreeState());

    auto imported = presettest::userPreset ("Twin", 90);
    imported.author = "Someone";
    EXPECT_EQ (library.addImportedPreset (imported, selection), MasterPresetLibrary::AddResult::added);
    EXPECT_EQ (loadUserPresets().size(), 2u);
    EXPECT_EQ (loadUserPresets().back().author, "Someone");
    // A taken name gets a number, so the imported preset is the one applied and selected.
    EXPECT_EQ (loadUserPresets().back().name, "Twin (2)");
    EXPECT_EQ (library.getSelectedPresetName(), "Twin (2)");
    EXPECT_FLOAT_EQ (valueOf (processor, "control_compressor_macro"), 90.0f);

    // Only an empty name is refused; a name of spaces is a name like any other.
    EXPECT_EQ (library.addImportedPreset (presettest::userPreset ("", 1), selection),
               MasterPresetLibrary::AddResult::emptyName);
    EXPECT_EQ (library.addImportedPreset (presettest::userPreset ("  ", 33), selection),
               MasterPresetLibrary::AddResult::added);
    EXPECT_EQ (library.getSelectedPresetName(), "  ");
    EXPECT_FLOAT_EQ (valueOf (processor, "control_compressor_macro"), 33.0f);
    EXPECT_EQ (loadUserPresets().size(), 3u);
}

TEST_F (MasterPresetLibraryTest, DeleteRemovesEveryPresetOfTheNameAndUncoversTheFactoryOne)
{
    writeUserPresets (
        {presettest::userPreset ("Pop", 11), presettest::userPreset ("Keep", 12), presettest::userPreset ("Pop", 13)});
    MasterPresetLibrary library (processor.getValueTreeState());

    EXPECT_EQ (library.deleteSelectedPreset(), MasterPresetLibrary::DeleteResult::notAUserPreset); // nothing selected
    library.selectMasterPreset ("Default", selection);
    EXPECT_EQ (library.deleteSelectedPreset(), MasterPresetLibrary::DeleteResult::notAUserPreset); // not a user preset
    EXPECT_EQ (library.getUserPresets().size(), 3u);

    library.selectMasterPreset ("Pop", selection);
    ASSERT_NE (library.getSelectedUserPreset(), nullptr);
    EXPECT_EQ (library.deleteSelectedPreset(), MasterPresetLibrary::DeleteResult::deleted);
    EXPECT_TRUE (library.getSelectedPresetName().isEmpty());
    ASSERT_EQ (library.getUserPresets().size(), 1u);
    EXPECT_EQ (loadUserPresets().size(), 1u);
    EXPECT_FALSE (library.findMasterPreset ("Pop")->isUser);
}

TEST_F (MasterPresetLibraryTest, FavouritesToggleTheFirstCopyAndPersist)
{
    ASSERT_TRUE (saveFavoritePresets ({"Jazz", "Pop", "Jazz"}));
    MasterPresetLibrary library (processor.getValueTreeState());

    library.toggleFavorite(); // nothing selected: nothing happens
    EXPECT_EQ (library.getFavoritePresets().size(), 3);

    library.selectMasterPreset ("Jazz", selection);
    library.toggleFavorite();
    EXPECT_EQ (library.getFavoritePresets(), juce::StringArray ({"Pop", "Jazz"}));
    EXPECT_TRUE (library.isFavorite ("Jazz"));

    library.selectMasterPreset ("Default", selection);
    library.toggleFavorite();
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ({"Pop", "Jazz", "Default"}));
}

// Save and import never add a second preset under a name "Default" or a user preset already has;
// a factory name may be shared.
TEST_F (MasterPresetLibraryTest, AddedPresetsGetNamesNoOtherPresetHas)
{
    writeUserPresets ({presettest::userPreset ("Warm", 1), presettest::userPreset ("Warm (2)", 2)});
    MasterPresetLibrary library (processor.getValueTreeState());

    const struct
    {
        const char* asked;
        const char* stored;
    } rows[] = {
        {"Warm", "Warm (3)"},         {"Warm", "Warm (4)"}, {"Default", "Default (2)"},
        {"Warm (2)", "Warm (2) (2)"}, {"Fresh", "Fresh"},   {"Jazz", "Jazz"}, // a factory name stays
    };
    for (const auto& row : rows)
    {
        ASSERT_EQ (library.saveCurrentStateAsNewMasterPreset (row.asked, selection),
                   MasterPresetLibrary::AddResult::added);
        EXPECT_EQ (library.getUserPresets().back().name, row.stored) << row.asked;
        EXPECT_EQ (library.getSelectedPresetName(), row.stored);
        EXPECT_EQ (library.getSelectedUserPreset(), &library.getUserPresets().back()) << "found by its name";
    }

    // Import "Default": stored and applied as a preset of its own.
    auto imported = presettest::userPreset ("Default", 64);
    ASSERT_EQ (library.addImportedPreset (imported, selection), MasterPresetLibrary::AddResult::added);
    EXPECT_EQ (library.getSelectedPresetName(), "Default (3)");
    EXPECT_FLOAT_EQ (valueOf (processor, "control_compressor_macro"), 64.0f);

    // Deleting one no longer takes its namesake with it.
    library.selectMasterPreset ("Warm (3)", selection);
    ASSERT_EQ (library.deleteSelectedPreset(), MasterPresetLibrary::DeleteResult::deleted);
    EXPECT_NE (library.findMasterPreset ("Warm"), nullptr);
    EXPECT_NE (library.findMasterPreset ("Warm (4)"), nullptr);
    EXPECT_EQ (loadUserPresets().size(), library.getUserPresets().size());
}
