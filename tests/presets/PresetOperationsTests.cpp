/*
 * Checks the preset operations over a fixed list of 32 captured parameter ids: capturing a master
 * preset, writing master and module values, building the default record, and matching stored
 * values against current ones. unusualValues builds one value per captured id, so a round trip is
 * visible. Applying it as a ModulePreset named "all" is how these tests set all 32 at once.
 * NotificationCounter counts host notifications, which checks that every write notifies even when
 * the value does not change.
 */
#include <gtest/gtest.h>

#include "PresetTestSupport.h"

#include <cmath>
#include <set>

using presettest::valueOf;

namespace
{
// A setting away from every default, one value per captured parameter, legal for its range.
std::vector<ParameterValue> unusualValues()
{
    // Read by position up to ids.size(), so the array needs one entry per id, in id order. Its 32
    // values match the 32 ids that are checked below.
    const float values[] = {63,   41,    27,    7300, -3.5f, 2.5f, -4, 5.5f, 0.31f, 0.66f, -6, 72, 1,  44, 3.3f, 0,
                            4.5f, 0.52f, 0.61f, 12,   17,    3,    1,  0,    22,    31,    1,  -2, 77, 15, 64,   1};
    std::vector<ParameterValue> list;
    const auto& ids = getPresetParameterIds();
    for (size_t i = 0; i < ids.size(); ++i)
        list.push_back ({ids[i], values[i]});
    return list;
}
} // namespace

TEST (PresetOperations, CapturedListIsTheFixed32InOrder)
{
    const auto& ids = getPresetParameterIds();
    ASSERT_EQ (ids.size(), 32u);
    EXPECT_EQ (ids.front(), "control_compressor_macro");
    // These index checks pin the order that capture and the default record follow.
    EXPECT_EQ (ids[15], "atmosphere_reverb_on");
    EXPECT_EQ (ids[21], "atmosphere_delay_rate");
    EXPECT_EQ (ids.back(), "motion_bus_mix");

    // None of the excluded parameters sneaks in, and none is listed twice.
    std::set<juce::String> unique (ids.begin(), ids.end());
    // Building a set of 32 from 32 ids shows that no id is listed twice.
    EXPECT_EQ (unique.size(), 32u);
    // The list includes the five module-selector parameters, which only module presets set.
    for (const char* excluded : {"control_gate_amount", "control_gate_mode", "control_deesser_listen", "control_active",
                                 "atmosphere_bpm", "motion_gain_db", "control_compressor_curve", "character_eq_curve",
                                 "atmosphere_reverb_curve", "power_preset_type", "motion_preset_type"})
        EXPECT_EQ (unique.count (excluded), 0u) << excluded;
}

TEST (PresetOperations, CaptureThenApplyRestoresAll32Values)
{
    MivoraAudioProcessor p;
    const auto target = unusualValues();
    // applyModulePreset writes any known id, so here it sets all 32 captured values.
    applyModulePreset (p.getValueTreeState(), {"all", target});

    // The four integers are the control, character, atmosphere and power indices, in the order the
    // checks below read them back.
    const auto captured = captureMasterPreset (p.getValueTreeState(), "Mine", 3, -1, 7, 2);
    EXPECT_EQ (captured.name, "Mine");
    EXPECT_TRUE (captured.isUser);
    EXPECT_TRUE (captured.category.isEmpty());
    EXPECT_TRUE (captured.author.isEmpty());
    EXPECT_EQ (captured.controlPresetIndex, 3);
    EXPECT_EQ (captured.characterPresetIndex, -1); // a selector that showed nothing
    EXPECT_EQ (captured.atmospherePresetIndex, 7);
    EXPECT_EQ (captured.powerPresetIndex, 2);

    ASSERT_EQ (captured.values.size(), 32u);
    for (size_t i = 0; i < target.size(); ++i)
    {
        EXPECT_EQ (captured.values[i].id, target[i].id);
        // The same 1e-3 tolerance that matchesCurrentParameters uses.
        EXPECT_NEAR (captured.values[i].value, target[i].value, 1.0e-3f) << target[i].id;
    }

    // Back to defaults, then the captured preset puts every value back.
    applyMasterPresetValues (p.getValueTreeState(), makeDefaultMasterPreset (p.getValueTreeState()));
    // The defaults differ from the target, so the match after the second apply proves something.
    EXPECT_FALSE (matchesCurrentParameters (p.getValueTreeState(), captured.values));
    applyMasterPresetValues (p.getValueTreeState(), captured);
    EXPECT_TRUE (matchesCurrentParameters (p.getValueTreeState(), target));
}

TEST (PresetOperations, DefaultRecordHoldsTheDefaults)
{
    MivoraAudioProcessor p;
    const auto preset = makeDefaultMasterPreset (p.getValueTreeState());
    EXPECT_EQ (preset.name, "Default");
    EXPECT_FALSE (preset.isUser);
    EXPECT_EQ (preset.controlPresetIndex, 0);
    EXPECT_EQ (preset.powerPresetIndex, 0);
    ASSERT_EQ (preset.values.size(), 32u);

    // Every captured id not listed here must default to 0.
    const std::map<juce::String, float> nonZero{{"control_color_amount", 100.0f}, {"control_deesser_freq", 5200.0f},
                                                {"character_high_cut", 1.0f},     {"atmosphere_reverb_decay", 1.8f},
                                                {"atmosphere_reverb_on", 1.0f},   {"atmosphere_high_cut", 1.0f},
                                                {"atmosphere_delay_rate", 2.0f},  {"atmosphere_delay_on", 1.0f}};
    for (const auto& v : preset.values)
    {
        const auto it = nonZero.find (v.id);
        EXPECT_NEAR (v.value, it == nonZero.end() ? 0.0f : it->second, 1.0e-5f) << v.id;
    }
}

TEST (PresetOperations, ApplyingMasterValuesSendsUnlistedParametersToDefaultsAndLeavesTheRest)
{
    MivoraAudioProcessor p;
    applyModulePreset (p.getValueTreeState(), {"all", unusualValues()});
    test::setParam (p, "control_gate_amount", 40.0f); // outside the 32
    test::setParam (p, "power_preset_type", 4.0f);    // set by a module preset only

    MasterPreset partial;
    partial.name = "Partial";
    partial.values = {{"control_compressor_macro", 55.0f},
                      {"control_compressor_macro", 11.0f}, // a repeat: the first entry wins
                      {"atmosphere_bpm", 200.0f}};         // not captured: ignored
    // Only captured ids are written. Unlisted ones go to their defaults, uncaptured or unknown ids
    // are ignored, and a repeated id keeps its first value.
    applyMasterPresetValues (p.getValueTreeState(), partial);

    EXPECT_FLOAT_EQ (valueOf (p, "control_compressor_macro"), 55.0f);
    // atmosphere_bpm stays at the processor's starting 120, because the 200 was dropped.
    EXPECT_FLOAT_EQ (valueOf (p, "atmosphere_bpm"), 120.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "control_gate_amount"), 40.0f);
    EXPECT_FLOAT_EQ (valueOf (p, "power_preset_type"), 4.0f);

    const auto defaults = makeDefaultMasterPreset (p.getValueTreeState());
    for (const auto& v : defaults.values)
    {
        // Every id except the one the preset set explicitly must be back at its default.
        if (v.id != "control_compressor_macro")
        {
            EXPECT_NEAR (valueOf (p, v.id), v.value, 1.0e-5f) << v.id;
        }
    }
}

TEST (PresetOperations, MatchingToleranceIs0point001)
{
    struct Case
    {
        float stored;
        bool matches;
    };
    // The parameter sits at 50 (percent); the stored value varies around it.
    const Case cases[] = {{50.0f, true},    {50.0005f, true}, {49.9995f, true}, {50.002f, false},
                          {49.998f, false}, {NAN, false},     {INFINITY, false}};

    MivoraAudioProcessor p;
    // The comparison is absolute: 0.0005 away matches, 0.002 away fails, and NaN or infinity never
    // match.
    test::setParam (p, "motion_amount", 50.0f);
    for (const auto& c : cases)
        EXPECT_EQ (matchesCurrentParameters (p.getValueTreeState(), {{"motion_amount", c.stored}}), c.matches)
            << c.stored;

    // The same rule on a small-unit range: a cut knob at 0.3.
    test::setParam (p, "character_low_cut", 0.3f);
    // The tolerance does not scale with the range: 0.0005 away matches at 0.3 just as it does at
    // 50.
    EXPECT_TRUE (matchesCurrentParameters (p.getValueTreeState(), {{"character_low_cut", 0.3005f}}));
    EXPECT_FALSE (matchesCurrentParameters (p.getValueTreeState(), {{"character_low_cut", 0.302f}}));
}

TEST (PresetOperations, MatchingFailsOnUnknownIdsAndPassesAnEmptyList)
{
    MivoraAudioProcessor p;
    // An empty list matches vacuously.
    EXPECT_TRUE (matchesCurrentParameters (p.getValueTreeState(), {}));
    EXPECT_FALSE (
        matchesCurrentParameters (p.getValueTreeState(), {{"control_color_amount", 100.0f}, {"no_such_id", 0.0f}}));
    EXPECT_FALSE (matchesCurrentParameters (p.getValueTreeState(), {{"", 0.0f}}));
}

TEST (PresetOperations, ModulePresetWritesInOrderClampsAndSkipsUnknownAndNonFinite)
{
    MivoraAudioProcessor p;
    const ModulePreset preset{"x",
                              {{"no_such_id", 1.0f},
                               {"atmosphere_reverb_decay", 3.0f},
                               {"atmosphere_reverb_decay", 4.0f}, // the later entry wins
                               {"control_gain_db", 99.0f},        // beyond the range: its end
                               {"atmosphere_delay_rate", 2.6f},   // a choice snaps to the nearest
                               {"control_color_amount", NAN}}};   // never reaches the parameter
    // Entries are written in list order, each clamped or snapped by its parameter. Unknown ids and
    // non-finite values are skipped.
    applyModulePreset (p.getValueTreeState(), preset);

    EXPECT_NEAR (valueOf (p, "atmosphere_reverb_decay"), 4.0f, 1.0e-4f);
    EXPECT_FLOAT_EQ (valueOf (p, "control_gain_db"), 24.0f);
    // 2.6 is nearest to index 3, so the choice reads back 3.
    EXPECT_FLOAT_EQ (valueOf (p, "atmosphere_delay_rate"), 3.0f);
    // Color keeps its default of 100, because the NaN entry was skipped.
    EXPECT_FLOAT_EQ (valueOf (p, "control_color_amount"), 100.0f);
    // The raw atomic value is checked as well, so no NaN reached the audio side either.
    EXPECT_TRUE (std::isfinite (p.getValueTreeState().getRawParameterValue ("control_color_amount")->load()));

    // The clamped value is what the parameter holds, so the stored 99 never matches.
    EXPECT_FALSE (matchesCurrentParameters (p.getValueTreeState(), {{"control_gain_db", 99.0f}}));

    // A non-finite master value counts as absent: the parameter takes its default.
    test::setParam (p, "control_color_amount", 20.0f);
    MasterPreset master;
    master.values = {{"control_color_amount", NAN}};
    // A NaN master value is treated like a missing id, so the default replaces the 20.
    applyMasterPresetValues (p.getValueTreeState(), master);
    EXPECT_FLOAT_EQ (valueOf (p, "control_color_amount"), 100.0f);
}

TEST (PresetOperations, EveryWriteNotifiesTheHostEvenWithoutChange)
{
    MivoraAudioProcessor p;
    presettest::NotificationCounter counter (p);
    applyModulePreset (p.getValueTreeState(), {"same", {{"control_color_amount", 100.0f}, {"power_amount", 0.0f}}});
    // Both values equal the current ones, yet each write notifies once.
    EXPECT_EQ (counter.counts["control_color_amount"], 1);
    EXPECT_EQ (counter.counts["power_amount"], 1);
    EXPECT_EQ (counter.total, 2);

    // Applying master values writes each of the 32 once, nothing else.
    counter.counts.clear();
    counter.total = 0;
    applyMasterPresetValues (p.getValueTreeState(), makeDefaultMasterPreset (p.getValueTreeState()));
    EXPECT_EQ (counter.total, 32);
    // 32 distinct ids with one notification each: no parameter outside the list is written.
    EXPECT_EQ (counter.counts.size(), 32u);
}
