/*
 * Checks the parameter list the processor gives its host: the order of parameter IDs against
 * allParameterIds() with the bypass last, how many parameters are of each kind, ranges and
 * defaults, choice lists, which switches start on, and the text each parameter shows and reads
 * back. Each test builds its own MivoraAudioProcessor and reads parameters either by index from
 * getParameters() or by ID through getValueTreeState(). The last tests save with
 * getStateInformation and restore with setStateInformation, including a stored blob from
 * fixture::earlierBuildState, and check that every value comes back.
 */
#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "processor/SwitchParameter.h"
#include "processor/EarlierBuildState.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>

TEST (Parameters, HostListsTheTableInOrder)
{
    MivoraAudioProcessor p;
    const auto& params = p.getParameters();
    // The table's 94, then the host's bypass.
    ASSERT_EQ (params.size(), numParameters + 1);
    // The bypass sits at index numParameters, one past the table, and must be the same object the
    // processor returns as its bypass parameter.
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (params[numParameters])->getParameterID(),
               ParamIDs::bypass);
    EXPECT_EQ (params[numParameters], p.getBypassParameter());

    const auto* const* ids = allParameterIds();
    for (int i = 0; i < numParameters; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        // Index i of the host's list must carry the ID at index i of allParameterIds(), so hosts
        // keep the same automation slots.
        EXPECT_EQ (withId->getParameterID(), juce::String (ids[i])) << "index " << i;
    }

    // Band names count from 1 while IDs count from 0: index 77 is shown as "Band 1" but its ID is
    // band0_gain, and index 83 is "Band 7".
    EXPECT_EQ (params[74]->getName (100), "Instrument EQ Category");
    EXPECT_EQ (params[77]->getName (100), "Instrument EQ Band 1 Gain");
    EXPECT_EQ (params[83]->getName (100), "Instrument EQ Band 7 Gain");
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (params[77])->getParameterID(),
               "instrument_eq_band0_gain");
}

TEST (Parameters, TypeCounts)
{
    MivoraAudioProcessor p;
    int floats = 0, bools = 0, choices = 0;
    for (auto* param : p.getParameters())
    {
        // The casts run in this order and stop at the first match, so a parameter is counted as
        // one kind only. The expected counts, 58 + 27 + 10 = 95, equal the 94 table entries plus
        // the bypass.
        if (dynamic_cast<juce::AudioParameterFloat*> (param) != nullptr)
            ++floats;
        else if (dynamic_cast<SwitchParameter*> (param) != nullptr)
            ++bools;
        else if (dynamic_cast<juce::AudioParameterChoice*> (param) != nullptr)
            ++choices;
    }
    EXPECT_EQ (floats, 58);
    EXPECT_EQ (bools, 27);
    EXPECT_EQ (choices, 10);
}

struct DefaultCase
{
    const char* id;
    float defaultValue;
    float start;
    float end;
};

TEST (Parameters, RangesAndDefaults)
{
    // Each row holds the default and range in natural units, not in the host's 0..1 scale.
    const DefaultCase cases[] = {
        {"atmosphere_reverb_decay", 1.8f, 0.1f, 10.0f},
        {"atmosphere_bpm", 120.0f, 40.0f, 240.0f},
        {"control_deesser_freq", 5200.0f, 2000.0f, 12000.0f},
        {"character_low_cut", 0.0f, 0.0f, 1.0f},
        {"character_high_cut", 1.0f, 0.0f, 1.0f},
        {"atmosphere_high_cut", 1.0f, 0.0f, 1.0f},
        {"control_color_amount", 100.0f, 0.0f, 100.0f},
        {"instrument_reverb_mix", 20.0f, 0.0f, 100.0f},
        {"stage_spooky_amount", 100.0f, 0.0f, 100.0f},
        {"pitcher_retune_speed", 35.0f, 0.0f, 100.0f},
        {"control_gain_db", 0.0f, -24.0f, 24.0f},
        {"global_input_gain_db", 0.0f, -12.0f, 12.0f},
        {"instrument_eq_category", 0.0f, 0.0f, 5.0f},
    };

    MivoraAudioProcessor p;
    for (const auto& c : cases)
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p.getValueTreeState().getParameter (c.id));
        ASSERT_NE (param, nullptr) << c.id;
        // getDefaultValue() is normalised, so it is converted back before the comparison. For
        // example, the BPM default of 120 on a 40..240 range is stored as 0.4.
        EXPECT_FLOAT_EQ (param->convertFrom0to1 (param->getDefaultValue()), c.defaultValue) << c.id;
        EXPECT_FLOAT_EQ (param->getNormalisableRange().start, c.start) << c.id;
        EXPECT_FLOAT_EQ (param->getNormalisableRange().end, c.end) << c.id;
    }
}

TEST (Parameters, ChoiceListsAndDefaults)
{
    MivoraAudioProcessor p;
    auto* rate =
        dynamic_cast<juce::AudioParameterChoice*> (p.getValueTreeState().getParameter ("atmosphere_delay_rate"));
    ASSERT_NE (rate, nullptr);
    // Index 2 of the rate list is "1/8".
    EXPECT_EQ (rate->getIndex(), 2);
    EXPECT_EQ (rate->choices, juce::StringArray ({"1/2", "1/4", "1/8", "1/16"}));

    auto* curve =
        dynamic_cast<juce::AudioParameterChoice*> (p.getValueTreeState().getParameter ("atmosphere_reverb_curve"));
    ASSERT_NE (curve, nullptr);
    EXPECT_EQ (curve->choices.size(), 14);
    EXPECT_EQ (curve->choices[13], "Cathedral");

    auto* scale = dynamic_cast<juce::AudioParameterChoice*> (p.getValueTreeState().getParameter ("pitcher_scale"));
    ASSERT_NE (scale, nullptr);
    EXPECT_EQ (scale->choices, juce::StringArray ({"Chromatic", "Major", "Natural Minor"}));
}

TEST (Parameters, BoolDefaults)
{
    MivoraAudioProcessor p;
    const juce::StringArray onByDefault{
        "control_active",       "character_active",   "atmosphere_active",    "power_active",
        "motion_active",        "pitcher_active",     "instrument_eq_active", "instrument_preamp_active",
        "atmosphere_reverb_on", "atmosphere_delay_on"};
    for (auto* param : p.getParameters())
    {
        if (auto* b = dynamic_cast<SwitchParameter*> (param))
        {
            // A switch must be on exactly when its ID is in the list above; every other switch
            // must start off.
            EXPECT_EQ (b->get(), onByDefault.contains (b->getParameterID())) << b->getParameterID();
        }
    }
}

// The category is a choice of the named categories, its value still the index the processor reads.
TEST (Parameters, CategoryIsAChoiceOfTheNamedCategories)
{
    MivoraAudioProcessor p;
    auto* category =
        dynamic_cast<juce::AudioParameterChoice*> (p.getValueTreeState().getParameter ("instrument_eq_category"));
    ASSERT_NE (category, nullptr);
    EXPECT_EQ (category->choices,
               juce::StringArray ({"General", "Acoustic Guitar", "Piano", "Keyboards", "Bass", "Guitar"}));
    // A normalised 0.53 on the 0..5 range is 2.65 in natural units. The choice snaps it to the
    // nearest index, 3, which is "Keyboards" in the list above.
    category->setValueNotifyingHost (0.5f + 0.03f); // 2.65 before snapping
    // The raw value the processor reads is the snapped index, 3.0, not 2.65.
    EXPECT_FLOAT_EQ (p.getValueTreeState().getRawParameterValue ("instrument_eq_category")->load(), 3.0f);
    EXPECT_EQ (category->getCurrentValueAsText(), "Keyboards");
}

// What a host's randomised rounds do: set every switch to an arbitrary value, save, restore into a
// fresh instance, and compare what each reports.
TEST (Parameters, SwitchesSnapWhatAHostSetsAndTheStateAgrees)
{
    MivoraAudioProcessor source;
    // A fixed seed makes the random values the same on every run.
    juce::Random random (0xeffe7e);
    int switches = 0;
    for (auto* param : source.getParameters())
    {
        if (dynamic_cast<SwitchParameter*> (param) == nullptr)
            continue;
        ++switches;
        const auto raw = random.nextFloat();
        param->setValueNotifyingHost (raw);
        // Switches snap at one half: a value of 0.5 or more turns the switch on, and anything less
        // turns it off.
        const auto expected = raw >= 0.5f ? 1.0f : 0.0f;
        EXPECT_EQ (param->getValue(), expected) << param->getName (100) << " set to " << raw;
        EXPECT_EQ (param->getText (param->getValue(), 0), expected > 0.5f ? "On" : "Off");
        EXPECT_EQ (param->getValueForText ("On"), 1.0f);
        // Text entry ignores case, so "off" is read as well as "Off".
        EXPECT_EQ (param->getValueForText ("off"), 0.0f);
    }
    EXPECT_EQ (switches, 27);

    juce::MemoryBlock state;
    source.getStateInformation (state);
    MivoraAudioProcessor target;
    target.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // Every parameter is compared, not only the switches, so the restore must leave the other
    // parameters at their values too.
    for (int i = 0; i < source.getParameters().size(); ++i)
        EXPECT_NEAR (target.getParameters()[i]->getValue(), source.getParameters()[i]->getValue(), 1.0e-6f)
            << source.getParameters()[i]->getName (100);
}

// What a host shows of each parameter and reads back from its text entry: the editor's own texts
// with their units, choices by name. Every parameter: its text at both ends and its default reads
// back to the same value, and text it cannot read keeps the value it has.
TEST (Parameters, HostTextsWithUnitsReadBack)
{
    MivoraAudioProcessor p;
    auto& tree = p.getValueTreeState();

    const struct
    {
        const char* id;
        float value;
        const char* text;
        const char* label;
    } shown[] = {
        {"control_gain_db", 6.0f, "+6.0 dB", "dB"},
        {"control_gain_db", -3.46f, "-3.5 dB", "dB"},
        {"instrument_eq_band3_gain", 0.0f, "0.0 dB", "dB"},
        {"control_deesser_freq", 5200.0f, "5.2 kHz", "Hz"},
        {"atmosphere_reverb_decay", 1.8f, "1.8 s", "s"},
        {"atmosphere_reverb_amount", 20.0f, "20%", "%"},
        {"pitcher_retune_speed", 35.0f, "35%", "%"},
        {"atmosphere_bpm", 120.0f, "120 BPM", "BPM"},
        {"character_low_cut", 0.5f, "632 Hz", "Hz"},
        {"atmosphere_high_cut", 1.0f, "20.0 kHz", "Hz"},
        {"instrument_eq_category", 3.0f, "Keyboards", ""},
        {"atmosphere_delay_rate", 2.0f, "1/8", ""},
        {"control_active", 1.0f, "On", ""},
    };
    for (const auto& row : shown)
    {
        SCOPED_TRACE (row.id);
        auto* parameter = tree.getParameter (row.id);
        ASSERT_NE (parameter, nullptr);
        // The row's natural value is turned into the normalised value that getText expects; 100 is
        // the largest text length allowed.
        EXPECT_EQ (parameter->getText (parameter->convertTo0to1 (row.value), 100), row.text);
        EXPECT_EQ (parameter->getLabel(), row.label);
    }

    const struct
    {
        const char* id;
        const char* text;
        float value; // natural units
    } read[] = {
        {"control_gain_db", "+6.0 dB", 6.0f},
        {"control_gain_db", "-3db", -3.0f},
        {"control_gain_db", "100 dB", 24.0f}, // held to the range
        {"control_deesser_freq", "5.2 kHz", 5200.0f},
        {"control_deesser_freq", "3000", 3000.0f},
        {"control_deesser_freq", "7k", 7000.0f},
        {"atmosphere_reverb_decay", "250 ms", 0.25f},
        {"atmosphere_reverb_decay", "1e30", 10.0f},
        // Below the range as above it: held to the range.
        {"atmosphere_reverb_decay", "-5", 0.1f},
        {"atmosphere_reverb_decay", "-5 s", 0.1f},
        {"atmosphere_reverb_amount", "-20 %", 0.0f},
        {"atmosphere_bpm", "-120", 40.0f},
        {"control_gain_db", "-100 dB", -24.0f},
        {"control_deesser_freq", "-5 kHz", 2000.0f},
        {"character_low_cut", "-10 Hz", 0.0f},
        {"instrument_eq_category", "-1", 0.0f},
        {"instrument_eq_category", "99", 5.0f},
        {"atmosphere_reverb_amount", "20 %", 20.0f},
        {"atmosphere_bpm", "90 bpm", 90.0f},
        {"character_low_cut", "632 Hz", 0.5f},
        {"character_low_cut", "10 Hz", 0.0f},
        {"instrument_eq_category", "keyboards", 3.0f},
        {"instrument_eq_category", "4", 4.0f},
        {"atmosphere_delay_rate", "1/16", 3.0f},
        {"pitcher_key", "F#", 6.0f},
    };
    for (const auto& row : read)
    {
        SCOPED_TRACE (juce::String (row.id) + " <- " + row.text);
        auto* parameter = tree.getParameter (row.id);
        // The tolerance is 0.1% of the value plus 0.001. For 5200 Hz that gives 5.201, enough to
        // absorb rounding in the float conversions.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValueForText (row.text)), row.value,
                     std::abs (row.value) * 1.0e-3f + 1.0e-3f);
    }

    // These texts are either not numbers, not finite, overflowing a float ("1e999"), hex, or carry
    // an unknown unit.
    const char* unreadable[] = {"abc", "", "nan", "inf", "-inf", "0x10", "1e999", "12 parsecs"};
    for (auto* param : p.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (param);
        ASSERT_NE (parameter, nullptr);
        SCOPED_TRACE (parameter->getParameterID());

        // Switches are left out here: any text they read maps to on or off, so they have no kept
        // value to test.
        if (dynamic_cast<SwitchParameter*> (parameter) == nullptr)
        {
            EXPECT_TRUE (dynamic_cast<juce::AudioParameterChoice*> (parameter) != nullptr ||
                         parameter->getLabel().isNotEmpty())
                << "a number without a unit";
            // Away from the default, so that keeping the value is told apart from taking the default.
            parameter->setValueNotifyingHost (parameter->getDefaultValue() < 0.5f ? 0.75f : 0.25f);
            const float kept = parameter->getValue();
            for (auto* text : unreadable)
                EXPECT_FLOAT_EQ (parameter->getValueForText (text), kept) << "\"" << text << "\"";
        }

        // Both ends and the default must survive a round trip through text, for switches as well
        // as for every other kind.
        for (const float normalised : {0.0f, parameter->getDefaultValue(), 1.0f})
        {
            const auto text = parameter->getText (normalised, 100);
            const float back = parameter->getValueForText (text);
            // The text of the value read back must match the original text exactly, even where the
            // value itself differs a little.
            EXPECT_EQ (parameter->getText (back, 100), text);
            // Within what the text's precision leaves of the value.
            EXPECT_NEAR (parameter->convertFrom0to1 (back), parameter->convertFrom0to1 (normalised),
                         0.051f * std::abs (parameter->convertFrom0to1 (normalised)) + 0.051f)
                << text;
        }
    }
}

// A project saved by the build before the instrument EQ category became a choice: the host's
// blob, each parameter away from its default and the category stored as the float "3", restores
// every value exactly as that build restored it.
TEST (Parameters, StatesSavedByTheEarlierBuildRestoreIdentically)
{
    MivoraAudioProcessor p;
    // The stored array is passed whole, with its size taken from sizeof.
    p.setStateInformation (fixture::earlierBuildState, (int)sizeof (fixture::earlierBuildState));

    auto& tree = p.getValueTreeState();
    int checked = 0;
    for (const auto& [id, value] : fixture::earlierBuildValues)
    {
        auto* parameter = tree.getParameter (id);
        ASSERT_NE (parameter, nullptr) << id;
        // The values were kept to seven decimals.
        EXPECT_NEAR (parameter->convertFrom0to1 (parameter->getValue()), value,
                     1.0e-6f * std::max (1.0f, std::abs (value)))
            << id;
        ++checked;
    }
    // Every parameter but the host's bypass, which that build did not have: it restores off.
    EXPECT_EQ (checked + 1, p.getParameters().size());
    EXPECT_EQ (tree.getRawParameterValue ("bypass")->load(), 0.0f);

    auto* category = dynamic_cast<juce::AudioParameterChoice*> (tree.getParameter ("instrument_eq_category"));
    ASSERT_NE (category, nullptr);
    EXPECT_EQ (category->getIndex(), 3);
    EXPECT_EQ (category->getCurrentValueAsText(), "Keyboards");
    // After the restore, the raw value is still the index 3.0, the same number the earlier build
    // stored.
    EXPECT_EQ (tree.getRawParameterValue ("instrument_eq_category")->load(), 3.0f);

    // And saved again, the category is still stored as the number the earlier build reads.
    juce::MemoryBlock state;
    p.getStateInformation (state);
    // getXmlFromBinary unpacks the blob; a null result means the saved state could not be read
    // back.
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    ASSERT_NE (xml, nullptr);
    bool found = false;
    for (auto* child : xml->getChildIterator())
        if (child->getStringAttribute ("id") == "instrument_eq_category")
        {
            found = true;
            // The category is stored in natural units as 3, not as its normalised 0.6.
            EXPECT_EQ (child->getDoubleAttribute ("value"), 3.0);
        }
    EXPECT_TRUE (found);
}
