#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "processor/SwitchParameter.h"
#include "support/TestSupport.h"

TEST (Parameters, HostListsTheTableInOrder)
{
    MivoraAudioProcessor p;
    const auto& params = p.getParameters();
    // The table's 94, then the host's bypass.
    ASSERT_EQ (params.size(), numParameters + 1);
    EXPECT_EQ (dynamic_cast<juce::AudioProcessorParameterWithID*> (params[numParameters])->getParameterID(),
               ParamIDs::bypass);
    EXPECT_EQ (params[numParameters], p.getBypassParameter());

    const auto* const* ids = allParameterIds();
    for (int i = 0; i < numParameters; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), juce::String (ids[i])) << "index " << i;
    }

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
        if (dynamic_cast<juce::AudioParameterFloat*> (param) != nullptr)
            ++floats;
        else if (dynamic_cast<SwitchParameter*> (param) != nullptr)
            ++bools;
        else if (dynamic_cast<juce::AudioParameterChoice*> (param) != nullptr)
            ++choices;
    }
    EXPECT_EQ (floats, 59);
    EXPECT_EQ (bools, 27);
    EXPECT_EQ (choices, 9);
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
        EXPECT_FLOAT_EQ (p.getValueTreeState().getRawParameterValue (c.id)->load(), c.defaultValue) << c.id;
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
            EXPECT_EQ (b->get(), onByDefault.contains (b->getParameterID())) << b->getParameterID();
        }
    }
}

TEST (Parameters, CategorySnapsToWholeNumbers)
{
    MivoraAudioProcessor p;
    auto* category = p.getValueTreeState().getParameter ("instrument_eq_category");
    category->setValueNotifyingHost (0.5f + 0.03f); // 2.65 before snapping
    EXPECT_FLOAT_EQ (p.getValueTreeState().getRawParameterValue ("instrument_eq_category")->load(), 3.0f);
}

// What a host's randomised rounds do: set every switch to an arbitrary value, save, restore into a
// fresh instance, and compare what each reports.
TEST (Parameters, SwitchesSnapWhatAHostSetsAndTheStateAgrees)
{
    MivoraAudioProcessor source;
    juce::Random random (0xeffe7e);
    int switches = 0;
    for (auto* param : source.getParameters())
    {
        if (dynamic_cast<SwitchParameter*> (param) == nullptr)
            continue;
        ++switches;
        const auto raw = random.nextFloat();
        param->setValueNotifyingHost (raw);
        const auto expected = raw >= 0.5f ? 1.0f : 0.0f;
        EXPECT_EQ (param->getValue(), expected) << param->getName (100) << " set to " << raw;
        EXPECT_EQ (param->getText (param->getValue(), 0), expected > 0.5f ? "On" : "Off");
        EXPECT_EQ (param->getValueForText ("On"), 1.0f);
        EXPECT_EQ (param->getValueForText ("off"), 0.0f);
    }
    EXPECT_EQ (switches, 27);

    juce::MemoryBlock state;
    source.getStateInformation (state);
    MivoraAudioProcessor target;
    target.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    for (int i = 0; i < source.getParameters().size(); ++i)
        EXPECT_NEAR (target.getParameters()[i]->getValue(), source.getParameters()[i]->getValue(), 1.0e-6f)
            << source.getParameters()[i]->getName (100);
}
