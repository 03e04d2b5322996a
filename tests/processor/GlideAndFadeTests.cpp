#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{
struct GlideAndFadeTest : ::testing::Test
{
    test::CleanUserFolder clean;
};

using Settings = std::vector<std::pair<const char*, float>>;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;
// The move falls between two blocks, half a second in.
constexpr int moveAt = 47 * blockSize;
// The window listened to: 50 ms before the move to 200 ms after it.
constexpr int lookFrom = moveAt - 2400;
constexpr int lookTo = moveAt + 9600;
constexpr int totalSamples = lookTo + 4800;

// Modules switched on at settings under which they pass a low tone at its level.
const Settings controlOn{{"control_active", 1.0f},
                         {"control_gate_amount", 0.0f},
                         {"control_compressor_macro", 0.0f},
                         {"control_color_amount", 0.0f},
                         {"control_deesser_amount", 0.0f}};
const Settings characterOn{{"character_active", 1.0f},    {"character_low_gain", 0.0f}, {"character_mid_gain", 0.0f},
                           {"character_high_gain", 0.0f}, {"character_air_gain", 0.0f}, {"character_eq_curve", 0.0f},
                           {"character_low_cut", 0.0f},   {"character_high_cut", 1.0f}};
const Settings powerOn{{"power_active", 1.0f}, {"power_amount", 0.0f}};
const Settings atmosphereOn{{"atmosphere_active", 1.0f}};

Settings with (Settings settings, const Settings& more)
{
    settings.insert (settings.end(), more.begin(), more.end());
    return settings;
}

Settings motionOn (int type)
{
    return {{"motion_active", 1.0f},
            {"motion_preset_type", (float)type},
            {"motion_amount", 0.0f},
            {"motion_intensity", 50.0f}};
}

struct Row
{
    const char* id;
    float from, to;
    // The most the move may add above 6 kHz, in dBFS over the window.
    float limitDb;
    Settings settings;
};

using Stereo = std::array<std::vector<float>, 2>;

// A -20 dBFS 100 Hz sine through the processor with the row's settings and its parameter at
// `first`, moved to `second` between the blocks at moveAt.
Stereo render (const Row& row, float first, float second)
{
    MivoraAudioProcessor p;
    test::neutralise (p);
    for (const auto& [id, value] : row.settings)
        test::setParam (p, id, value);
    test::setParam (p, row.id, first);
    p.prepareToPlay (rate, blockSize);

    auto audio = test::toStereo (test::sine (100.0, rate, totalSamples, 0.1f));
    juce::MidiBuffer midi;
    for (int start = 0; start < totalSamples; start += blockSize)
    {
        if (start == moveAt)
            test::setParam (p, row.id, second);
        juce::AudioBuffer<float> block (audio.getArrayOfWritePointers(), 2, start,
                                        std::min (blockSize, totalSamples - start));
        p.processBlock (block, midi);
    }
    return {test::channel (audio, 0), test::channel (audio, 1)};
}

// What lies above 6 kHz, squared.
std::vector<double> highBandPower (const std::vector<float>& x)
{
    const auto high = test::aboveSixKilohertz (x, rate);
    std::vector<double> power (high.size());
    for (size_t i = 0; i < high.size(); ++i)
        power[i] = (double)high[i] * (double)high[i];
    return power;
}

double sum (const std::vector<double>& power, int from, int to)
{
    double total = 0.0;
    for (int i = from; i < to; ++i)
        total += power[(size_t)i];
    return total;
}

// The energy above 6 kHz the move adds over the window, as an RMS level in dBFS: the moved render
// against the unmoved ones (before the move the setting it started from; after it, whichever of
// the two settings has more there), so what the settings themselves put up there does not count.
float addedHighBandDb (const std::vector<float>& moved, const std::vector<float>& stayedFrom,
                       const std::vector<float>& stayedTo)
{
    const auto m = highBandPower (moved), a = highBandPower (stayedFrom), b = highBandPower (stayedTo);
    const double own = sum (a, lookFrom, moveAt) + std::max (sum (a, moveAt, lookTo), sum (b, moveAt, lookTo));
    const double added = (sum (m, lookFrom, lookTo) - own) / (double)(lookTo - lookFrom);
    return added > 1.0e-20 ? (float)(10.0 * std::log10 (added)) : -200.0f;
}

// Longest run of exact zeros after the move where the setting moved to, held throughout, sounds.
int longestDropout (const std::vector<float>& moved, const std::vector<float>& stayedTo)
{
    int longest = 0, run = 0;
    for (size_t i = (size_t)moveAt; i < moved.size(); ++i)
    {
        run = (moved[i] == 0.0f && stayedTo[i] != 0.0f) ? run + 1 : 0;
        longest = std::max (longest, run);
    }
    return longest;
}

// The larger of a measure over the two channels.
template <typename Measure>
auto worstChannel (const Stereo& a, const Stereo& b, const Stereo& c, Measure&& measure)
{
    return std::max (measure (a[0], b[0], c[0]), measure (a[1], b[1], c[1]));
}

// RMS of the difference of two renders over the last 50 ms.
float endDifferenceDb (const std::vector<float>& x, const std::vector<float>& y)
{
    std::vector<float> d (x.size());
    for (size_t i = 0; i < x.size(); ++i)
        d[i] = x[i] - y[i];
    return test::rmsDb (d, totalSamples - 2400, 2400);
}
} // namespace

// Every gain stepped by 12 dB and every amount or mix moved between blocks glides: on a
// -20 dBFS 100 Hz sine it adds less than -90 dBFS above 6 kHz around the move. Every switch
// crossfades: less than -70 dBFS. None of them leaves a gap of more than 1 ms.
TEST_F (GlideAndFadeTest, EveryGainAmountAndSwitchMovesWithoutAClick)
{
    const Row rows[] = {
        // Gains.
        {"global_input_gain_db", 0.0f, 12.0f, -90.0f, {}},
        {"control_gain_db", 0.0f, 12.0f, -90.0f, controlOn},
        {"character_gain_db", 0.0f, 12.0f, -90.0f, characterOn},
        {"power_gain_db", 0.0f, 12.0f, -90.0f, powerOn},
        {"motion_gain_db", 0.0f, 12.0f, -90.0f, motionOn (0)},
        {"atmosphere_gain_db", 0.0f, 12.0f, -90.0f, atmosphereOn},
        {"global_output_gain_db", -12.0f, 0.0f, -90.0f, {}},
        // Amounts and mixes.
        {"control_compressor_macro", 0.0f, 100.0f, -90.0f, controlOn},
        {"control_color_amount", 0.0f, 100.0f, -90.0f, with (controlOn, {{"control_compressor_macro", 60.0f}})},
        {"character_air_gain", 0.0f, 100.0f, -90.0f, characterOn},
        {"character_air_gain", 100.0f, 0.0f, -90.0f, characterOn},
        {"power_amount", 0.0f, 100.0f, -90.0f, powerOn},
        {"motion_amount", 0.0f, 100.0f, -90.0f, motionOn (0)},
        {"motion_amount", 100.0f, 40.0f, -90.0f, motionOn (0)},
        {"motion_amount", 0.0f, 100.0f, -90.0f, motionOn (1)},
        {"motion_amount", 40.0f, 100.0f, -90.0f, motionOn (1)},
        {"motion_amount", 0.0f, 100.0f, -90.0f, motionOn (2)},
        {"motion_amount", 100.0f, 0.0f, -90.0f, motionOn (2)},
        {"motion_amount", 0.0f, 100.0f, -90.0f, motionOn (3)},
        {"motion_amount", 0.0f, 100.0f, -90.0f, with (motionOn (2), {{"motion_bus_mix", 1.0f}})},
        {"atmosphere_reverb_amount", 0.0f, 100.0f, -90.0f, atmosphereOn},
        {"atmosphere_delay_amount", 0.0f, 100.0f, -90.0f, atmosphereOn},
        {"atmosphere_delay_amount", 100.0f, 0.0f, -90.0f, atmosphereOn},
        {"stage_megaphone_amount", 100.0f, 0.0f, -90.0f, {{"stage_megaphone_on", 1.0f}}},
        {"stage_telephone_amount", 0.0f, 100.0f, -90.0f, {{"stage_telephone_on", 1.0f}}},
        {"stage_super_reverb_amount", 0.0f, 100.0f, -90.0f, {{"stage_super_reverb_on", 1.0f}}},
        {"stage_pitch_stereo_amount", 0.0f, 100.0f, -90.0f, {{"stage_pitch_stereo_on", 1.0f}}},
        {"stage_chipmunk_amount", 20.0f, 100.0f, -90.0f, {{"stage_chipmunk_on", 1.0f}}},
        {"stage_male_to_female_amount", 100.0f, 20.0f, -90.0f, {{"stage_male_to_female_on", 1.0f}}},
        {"stage_female_to_male_amount", 20.0f, 100.0f, -90.0f, {{"stage_female_to_male_on", 1.0f}}},
        {"stage_spooky_amount", 0.0f, 100.0f, -90.0f, {{"stage_spooky_on", 1.0f}}},
        // A shifter's amount leaving 0 or going there moves the voice in time: a switch.
        {"stage_chipmunk_amount", 0.0f, 100.0f, -70.0f, {{"stage_chipmunk_on", 1.0f}}},
        {"stage_female_to_male_amount", 100.0f, 0.0f, -70.0f, {{"stage_female_to_male_on", 1.0f}}},
        // Switches.
        {"character_air_vintage", 0.0f, 1.0f, -70.0f, with (characterOn, {{"character_air_gain", 100.0f}})},
        {"character_air_vintage", 1.0f, 0.0f, -70.0f, with (characterOn, {{"character_air_gain", 100.0f}})},
        {"control_deesser_listen", 0.0f, 1.0f, -70.0f, controlOn},
        {"control_deesser_listen", 1.0f, 0.0f, -70.0f, controlOn},
        {"global_voice_mute", 0.0f, 1.0f, -70.0f, {}},
        {"global_voice_mute", 1.0f, 0.0f, -70.0f, {}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.id) + " " + juce::String (row.from) + " to " + juce::String (row.to));
        const auto moved = render (row, row.from, row.to);
        const auto stayedFrom = render (row, row.from, row.from);
        const auto stayedTo = render (row, row.to, row.to);

        const float added = worstChannel (moved, stayedFrom, stayedTo, addedHighBandDb);
        EXPECT_LT (added, row.limitDb);
        EXPECT_LE (
            worstChannel (moved, stayedTo, stayedTo, [] (auto& m, auto& t, auto&) { return longestDropout (m, t); }),
            48);
        const auto endDifference = [] (const Stereo& x, const Stereo& y)
        { return std::max (endDifferenceDb (x[0], y[0]), endDifferenceDb (x[1], y[1])); };
        EXPECT_GT (endDifference (moved, stayedFrom), -150.0f) << "the move changes the sound";
    }
}
