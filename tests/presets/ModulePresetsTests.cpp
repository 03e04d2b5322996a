/*
 * Checks the per-module preset lists, the selector that records which entry each module shows, and
 * master presets that drive those selectors. Each list entry is a named set of parameter writes,
 * and applying entry i of a module sets that module's curve or type parameter to i, so list order
 * must follow the parameter's choice order. ModulePresetSelection works on the processor's value
 * tree state. syncToParameters only reads parameters to pick shown indices, while showEntry
 * applies a preset only when the shown index changes. applyMasterPreset sets the selectors before
 * it writes the master's own values, so those values win.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"
#include "presets/ModulePresets.h"

using presettest::valueOf;

// For each of the five modules, the list length and names must equal the choices of its selecting
// parameter, and applying entry i must leave that parameter at index i. A list reordered against
// the choices fails here.
TEST (ModulePresets, ListsFollowTheirParametersChoices)
{
    struct Case
    {
        PresetModule module;
        const char* parameter;
        // The expected entry count, which is also the number of choices whose names are compared.
        size_t size;
    };
    const Case cases[] = {{PresetModule::control, "control_compressor_curve", 7},
                          {PresetModule::character, "character_eq_curve", 8},
                          {PresetModule::atmosphere, "atmosphere_reverb_curve", 14},
                          {PresetModule::texture, "power_preset_type", 6},
                          {PresetModule::motion, "motion_preset_type", 4}};

    // One processor serves every case, so entries applied earlier stay applied. Only the parameter
    // of the current case is compared.
    MivoraAudioProcessor p;
    for (const auto& c : cases)
    {
        // The cast yields null if the id is not a choice parameter, and the assert stops there
        // before choices is read.
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.getValueTreeState().getParameter (c.parameter));
        ASSERT_NE (choice, nullptr);
        const auto& list = getModulePresets (c.module);
        ASSERT_EQ (list.size(), c.size) << c.parameter;
        for (size_t i = 0; i < list.size(); ++i)
        {
            EXPECT_EQ (list[i].name, choice->choices[(int)i]) << c.parameter;
            applyModulePreset (p.getValueTreeState(), list[i]);
            // A choice parameter reads back as its index, so entry i must leave the float value i.
            EXPECT_EQ (valueOf (p, c.parameter), (float)i) << list[i].name;
        }
    }

    // Atmosphere entries set the decay first, then the curve.
    const auto& everglow = getModulePresets (PresetModule::atmosphere)[8];
    ASSERT_EQ (everglow.values.size(), 2u);
    EXPECT_EQ (everglow.values[0].id, "atmosphere_reverb_decay");
    EXPECT_FLOAT_EQ (everglow.values[0].value, 10.0f);
    // EXPECT_EQ compares the floats exactly, so entry 12 must store its decay as exactly 0.4f.
    EXPECT_EQ (getModulePresets (PresetModule::atmosphere)[12].values[0].value, 0.4f);
}

// syncToParameters must pick the first atmosphere entry whose values all match the current
// parameters, and it must write nothing, so the counter stays at zero.
TEST (ModulePresets, SyncShowsTheFirstMatchingEntryWithoutApplying)
{
    struct Case
    {
        float decay;
        float curve;
        // The expected index. Curve 3 shows 3 with decay 1.8 but 0 with decay 2.0, so entry 3
        // matches only when its decay matches too.
        int shown;
    };
    // A selector with no match keeps what it showed (entry 0 when just built).
    const Case cases[] = {{1.8f, 3, 3}, {2.0f, 3, 0}, {1.5f, 4, 4}, {1.5f, 2, 2}, {10.0f, 13, 13}};

    for (const auto& c : cases)
    {
        // A fresh processor and selector per case, so every case starts from the just-built state.
        MivoraAudioProcessor p;
        test::setParam (p, "atmosphere_reverb_decay", c.decay);
        test::setParam (p, "atmosphere_reverb_curve", c.curve);
        // Control's curve is set too, which checks that one sync updates several modules.
        test::setParam (p, "control_compressor_curve", 5.0f);

        ModulePresetSelection selection (p.getValueTreeState());
        // The counter is attached after the setParam calls, so only writes made by the sync would
        // count.
        presettest::NotificationCounter counter (p);
        selection.syncToParameters();

        EXPECT_EQ (selection.getShownIndex (PresetModule::atmosphere), c.shown) << c.decay << " " << c.curve;
        EXPECT_EQ (selection.getShownIndex (PresetModule::control), 5);
        EXPECT_EQ (counter.total, 0);
    }
}

TEST (ModulePresets, ShowingAnEntryAppliesOnlyWhenItChanges)
{
    MivoraAudioProcessor p;
    ModulePresetSelection selection (p.getValueTreeState());
    std::vector<std::pair<PresetModule, int>> shownChanges;
    // The callback fires once per change of shown index, including a change to -1. A repeated
    // showEntry of the same index adds nothing.
    selection.onShownEntryChanged = [&] (PresetModule m, int i) { shownChanges.emplace_back (m, i); };
    presettest::NotificationCounter counter (p);

    // A new entry applies its preset.
    EXPECT_TRUE (selection.showEntry (PresetModule::atmosphere, 8));
    EXPECT_FLOAT_EQ (valueOf (p, "atmosphere_reverb_decay"), 10.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "atmosphere_reverb_curve"), 8.0f);
    // Entry 8 writes two parameters, decay and curve, and each write notifies the host once.
    EXPECT_EQ (counter.total, 2);

    // The entry already shown applies nothing, even after the user moved the decay.
    test::setParam (p, "atmosphere_reverb_decay", 3.0f);
    counter.total = 0;
    EXPECT_FALSE (selection.showEntry (PresetModule::atmosphere, 8));
    EXPECT_EQ (counter.total, 0);
    EXPECT_FLOAT_EQ (valueOf (p, "atmosphere_reverb_decay"), 3.0f);

    // An index outside the list empties the selector and leaves the parameter alone.
    test::setParam (p, "power_preset_type", 3.0f);
    counter.total = 0;
    // The texture list has 6 entries, so 6 is one past the end.
    EXPECT_FALSE (selection.showEntry (PresetModule::texture, 6));
    EXPECT_EQ (selection.getShownIndex (PresetModule::texture), -1);
    // The selector already shows -1, so this is no change and raises no callback.
    EXPECT_FALSE (selection.showEntry (PresetModule::texture, -1));
    EXPECT_EQ (counter.total, 0);
    EXPECT_FLOAT_EQ (valueOf (p, "power_preset_type"), 3.0f);

    // From empty, an entry applies again, even the one shown before.
    EXPECT_TRUE (selection.showEntry (PresetModule::texture, 0));
    // Texture entry 0 sets power_preset_type back to 0, replacing the 3 set by hand.
    EXPECT_FLOAT_EQ (valueOf (p, "power_preset_type"), 0.0f);

    // Only real changes appear, in order: the repeat of atmosphere 8 and the second -1 are absent.
    const std::vector<std::pair<PresetModule, int>> expected{
        {PresetModule::atmosphere, 8}, {PresetModule::texture, -1}, {PresetModule::texture, 0}};
    EXPECT_EQ (shownChanges, expected);
}

// applyInitialModulePresets applies entry 0 of each module whatever the current values are. All
// five parameters start at 3, so each reset is visible.
TEST (ModulePresets, InitialPresetsSetEntryZeroOfAllFive)
{
    MivoraAudioProcessor p;
    for (const char* id : {"control_compressor_curve", "character_eq_curve", "atmosphere_reverb_curve",
                           "power_preset_type", "motion_preset_type"})
        test::setParam (p, id, 3.0f);

    applyInitialModulePresets (p.getValueTreeState());
    EXPECT_FLOAT_EQ (valueOf (p, "control_compressor_curve"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "character_eq_curve"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "atmosphere_reverb_curve"), 0.0f);
    // Atmosphere entry 0 sets a decay of 1.2, unlike the decay default of 1.8 that the default
    // master preset holds further down.
    EXPECT_NEAR (valueOf (p, "atmosphere_reverb_decay"), 1.2f, 1.0e-5f);
    EXPECT_FLOAT_EQ (valueOf (p, "power_preset_type"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "motion_preset_type"), 0.0f);
}

TEST (ModulePresets, MasterPresetSetsSelectorsFirstThenItsValuesWin)
{
    MivoraAudioProcessor p;
    ModulePresetSelection selection (p.getValueTreeState());
    test::setParam (p, "power_preset_type", 2.0f);
    test::setParam (p, "motion_preset_type", 3.0f);
    // Texture shows 2 before the master is applied, so an out-of-range index must visibly move it
    // to -1.
    selection.showEntry (PresetModule::texture, 2);

    MasterPreset preset;
    preset.name = "Test";
    preset.controlPresetIndex = 4;
    preset.characterPresetIndex = 6;
    preset.atmospherePresetIndex = 13; // Cathedral: decay 10, overridden by the preset's own decay
    preset.powerPresetIndex = 7;       // beyond the Texture list
    preset.values = {{"atmosphere_reverb_decay", 2.5f}};
    // The selectors go first. Atmosphere entry 13 writes its own decay, and the master's value
    // list then overrides it with 2.5. Index 7 empties the texture selector, and power_preset_type
    // keeps its 2.
    applyMasterPreset (p.getValueTreeState(), preset, selection);

    EXPECT_FLOAT_EQ (valueOf (p, "control_compressor_curve"), 4.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "character_eq_curve"), 6.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "atmosphere_reverb_curve"), 13.0f);
    EXPECT_NEAR (valueOf (p, "atmosphere_reverb_decay"), 2.5f, 1.0e-4f);
    EXPECT_EQ (selection.getShownIndex (PresetModule::texture), -1);
    EXPECT_FLOAT_EQ (valueOf (p, "power_preset_type"), 2.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "motion_preset_type"), 3.0f); // no Motion index in a master preset

    // "Default": the four selectors go back to their first entries and apply them.
    applyMasterPreset (p.getValueTreeState(), makeDefaultMasterPreset (p.getValueTreeState()), selection);
    // The default record holds index 0 for each of these four selectors, so each of them shows 0
    // again.
    for (auto m : {PresetModule::control, PresetModule::character, PresetModule::atmosphere, PresetModule::texture})
        EXPECT_EQ (selection.getShownIndex (m), 0);
    EXPECT_FLOAT_EQ (valueOf (p, "control_compressor_curve"), 0.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "power_preset_type"), 0.0f);
    EXPECT_NEAR (valueOf (p, "atmosphere_reverb_decay"), 1.8f, 1.0e-4f); // the captured default, not 1.2
    // The parameters end equal to the default record's values, which confirms that those values
    // were written after the selectors.
    EXPECT_TRUE (
        matchesCurrentParameters (p.getValueTreeState(), makeDefaultMasterPreset (p.getValueTreeState()).values));
}

// A master preset brings back its module presets also where a selector already shows the entry,
// so a curve changed since (or never matched) is set again.
TEST (ModulePresets, MasterPresetAppliesModulePresetsItsSelectorsAlreadyShow)
{
    MivoraAudioProcessor p;
    ModulePresetSelection selection (p.getValueTreeState());
    selection.showEntry (PresetModule::atmosphere, 3);
    test::setParam (p, "atmosphere_reverb_curve", 9.0f); // changed by hand since
    test::setParam (p, "character_eq_curve", 5.0f);      // shown entry 0 without a match
    // Character shows 0 although its curve is 5: a change made by hand does not move the shown
    // index.
    ASSERT_EQ (selection.getShownIndex (PresetModule::character), 0);

    MasterPreset preset;
    preset.atmospherePresetIndex = 3;
    preset.powerPresetIndex = 9; // beyond the list: empties it, applies nothing
    test::setParam (p, "power_preset_type", 4.0f);
    // Atmosphere entry 3 is applied although it is already shown, and the character curve returns
    // to 0 although this preset sets no character index.
    applyMasterPreset (p.getValueTreeState(), preset, selection);

    EXPECT_FLOAT_EQ (valueOf (p, "atmosphere_reverb_curve"), 3.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "character_eq_curve"), 0.0f);
    EXPECT_EQ (selection.getShownIndex (PresetModule::texture), -1);
    EXPECT_FLOAT_EQ (valueOf (p, "power_preset_type"), 4.0f);
}
