#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "support/RecordedSpeech.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

// What the tests that move one parameter at a time share: the settings under which a parameter
// is heard, two typical settings to move it between, and a voice to move it over.
namespace test
{
// What must be on for a parameter to be heard: its module, for an effect's own settings the
// effect, and where a module rests at its defaults (an amount of 0, flat bands) a setting that
// lets it sound. Everything else stays at the plug-in's defaults.
inline std::vector<std::pair<juce::String, float>> heardWith (const juce::String& id)
{
    std::vector<std::pair<juce::String, float>> settings;
    for (const auto* module : {"control", "character", "atmosphere", "power", "motion", "pitcher"})
        if (id.startsWith (juce::String (module) + "_"))
            settings.push_back ({juce::String (module) + "_active", 1.0f});
    if (id.startsWith ("stage_") && id.endsWith ("_amount"))
        settings.push_back ({id.upToLastOccurrenceOf ("_amount", false, false) + "_on", 1.0f});
    if (id.startsWith ("instrument_"))
        settings.push_back ({"instrument_on", 1.0f});

    // Prefix, then what it needs.
    const std::pair<const char*, std::vector<std::pair<juce::String, float>>> needs[] = {
        {"control_compressor_curve", {{"control_compressor_macro", 60.0f}}},
        {"control_deesser_", {{"control_deesser_amount", 60.0f}}},
        {"control_gate_mode", {{"control_gate_amount", 60.0f}}},
        {"character_eq_curve",
         {{"character_low_gain", 6.0f}, {"character_mid_gain", -6.0f}, {"character_high_gain", 6.0f}}},
        {"character_air_vintage", {{"character_air_gain", 60.0f}}},
        {"power_", {{"power_amount", 100.0f}}},
        {"motion_", {{"motion_amount", 60.0f}}},
        {"atmosphere_reverb_", {{"atmosphere_reverb_amount", 50.0f}}},
        {"atmosphere_delay_", {{"atmosphere_delay_amount", 50.0f}}},
        {"atmosphere_bpm", {{"atmosphere_delay_amount", 50.0f}}},
        {"atmosphere_low_cut", {{"atmosphere_reverb_amount", 50.0f}, {"atmosphere_delay_amount", 50.0f}}},
        {"atmosphere_high_cut", {{"atmosphere_reverb_amount", 50.0f}, {"atmosphere_delay_amount", 50.0f}}},
        {"atmosphere_gain_db", {{"atmosphere_reverb_amount", 50.0f}}},
    };
    for (const auto& [prefix, more] : needs)
        if (id.startsWith (prefix))
            settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}

// Two typical settings of a parameter, normalised: its default and a move of half its range
// (a switch or a choice: the next one).
inline std::pair<float, float> twoSettings (const juce::RangedAudioParameter& parameter)
{
    const float a = parameter.getDefaultValue();
    if (parameter.isBoolean())
        return {a, a >= 0.5f ? 0.0f : 1.0f};
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
    {
        const int n = choice->choices.size();
        const int index = choice->getIndex();
        return {a, parameter.convertTo0to1 ((float)((index + 1) % n))};
    }
    return {a, a < 0.5f ? a + 0.5f : a - 0.5f};
}

// Recorded speech scaled to the given peak, `length` samples of it placed so that sample `at`
// falls on its loudest stretch (silence where the recording does not reach). Empty when the
// recordings are missing.
inline std::vector<float> speechLoudestAt (double rate, int at, int length, float peakGain)
{
    const auto speech = recordedSpeech (rate);
    if (speech.empty())
        return {};
    const int window = (int)(0.02 * rate);
    int loudest = 0;
    double best = -1.0;
    for (int i = 0; i + window < (int)speech.size(); i += window / 2)
    {
        double energy = 0.0;
        for (int k = 0; k < window; ++k)
            energy += (double)speech[(size_t)(i + k)] * speech[(size_t)(i + k)];
        if (energy > best)
            best = energy, loudest = i + window / 2;
    }
    float peak = 0.0f;
    for (const float v : speech)
        peak = std::max (peak, std::abs (v));
    std::vector<float> out ((size_t)length, 0.0f);
    for (int i = 0; i < length; ++i)
    {
        const int from = loudest - at + i;
        if (from >= 0 && from < (int)speech.size())
            out[(size_t)i] = speech[(size_t)from] * (peakGain / peak);
    }
    return out;
}
} // namespace test
