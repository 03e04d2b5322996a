#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
struct TailLengthTest : ::testing::Test
{
    test::CleanUserFolder clean;
};

using Settings = std::vector<std::pair<const char*, float>>;

// Seconds from the end of the input until the output stays more than 60 dB below its level while
// the input played (RMS over 10 ms windows); -1 if it never does within the render.
double measuredTailSeconds (const std::vector<float>& out, int inputEnd, double rate)
{
    const int window = (int)(0.01 * rate);
    const float reference = test::rmsDb (out, inputEnd - (int)(0.5 * rate), (int)(0.5 * rate));
    int lastLoud = -1;
    for (int start = inputEnd; start + window <= (int)out.size(); start += window)
        if (test::rmsDb (out, start, window) > reference - 60.0f)
            lastLoud = start + window;
    if (lastLoud + window > (int)out.size())
        return -1.0;
    return lastLoud < 0 ? 0.0 : (lastLoud - inputEnd) / rate;
}
} // namespace

// The host is told how long the output rings once the input stops (counted from where the
// reported latency puts its end): nothing while nothing rings, and otherwise a time within which
// the output, measured, has fallen 60 dB.
TEST_F (TailLengthTest, ReportedTailCoversEveryEffectThatRings)
{
    const Settings atmosphere{{"atmosphere_active", 1.0f},
                              {"atmosphere_reverb_on", 0.0f},
                              {"atmosphere_delay_on", 0.0f},
                              {"atmosphere_reverb_amount", 60.0f},
                              {"atmosphere_delay_amount", 60.0f}};
    struct Row
    {
        const char* name;
        Settings settings;
        bool rings;
    };
    const Row rows[] = {
        {"all off", {}, false},
        {"Atmosphere on, reverb and delay off", atmosphere, false},
        {"reverb at amount 0", {{"atmosphere_active", 1.0f}, {"atmosphere_reverb_amount", 0.0f}}, false},
        {"reverb, short",
         {{"atmosphere_active", 1.0f}, {"atmosphere_reverb_amount", 60.0f}, {"atmosphere_reverb_decay", 0.5f}},
         true},
        {"reverb, long",
         {{"atmosphere_active", 1.0f}, {"atmosphere_reverb_amount", 60.0f}, {"atmosphere_reverb_decay", 4.0f}},
         true},
        {"delay", {{"atmosphere_active", 1.0f}, {"atmosphere_delay_amount", 80.0f}, {"atmosphere_bpm", 60.0f}}, true},
        {"delay ping-pong",
         {{"atmosphere_active", 1.0f}, {"atmosphere_delay_amount", 80.0f}, {"atmosphere_delay_stereo", 1.0f}},
         true},
        {"reverb into delay",
         {{"atmosphere_active", 1.0f},
          {"atmosphere_reverb_amount", 60.0f},
          {"atmosphere_delay_amount", 60.0f},
          {"atmosphere_reverb_decay", 2.0f}},
         true},
        {"super reverb", {{"stage_super_reverb_on", 1.0f}}, true},
        {"spooky", {{"stage_spooky_on", 1.0f}, {"stage_spooky_amount", 50.0f}}, true},
        {"Twin Voice", {{"motion_active", 1.0f}, {"motion_preset_type", 0.0f}, {"motion_amount", 100.0f}}, true},
        {"Wild Motion", {{"motion_active", 1.0f}, {"motion_preset_type", 1.0f}, {"motion_amount", 100.0f}}, true},
        {"Shimmer",
         {{"motion_active", 1.0f},
          {"motion_preset_type", 2.0f},
          {"motion_amount", 100.0f},
          {"motion_intensity", 100.0f}},
         true},
        {"Sweep", {{"motion_active", 1.0f}, {"motion_preset_type", 3.0f}, {"motion_amount", 100.0f}}, false},
        {"Chipmunk", {{"stage_chipmunk_on", 1.0f}, {"stage_chipmunk_amount", 100.0f}}, true},
        {"Female to male", {{"stage_female_to_male_on", 1.0f}, {"stage_female_to_male_amount", 100.0f}}, true},
        {"Chipmunk and female to male",
         {{"stage_chipmunk_on", 1.0f},
          {"stage_chipmunk_amount", 100.0f},
          {"stage_female_to_male_on", 1.0f},
          {"stage_female_to_male_amount", 100.0f}},
         true},
        {"Pitch stereo", {{"stage_pitch_stereo_on", 1.0f}, {"stage_pitch_stereo_amount", 100.0f}}, false},
        {"Pitcher", {{"pitcher_active", 1.0f}, {"pitcher_correction_amount", 100.0f}}, true},
    };

    for (const double rate : {44100.0, 96000.0})
        for (const auto& row : rows)
        {
            SCOPED_TRACE (juce::String (row.name) + " at " + juce::String (rate));
            MivoraAudioProcessor p;
            test::neutralise (p);
            for (const auto& [id, value] : row.settings)
                test::setParam (p, id, value);
            p.prepareToPlay (rate, 512);

            const double reported = p.getTailLengthSeconds();
            if (!row.rings)
            {
                EXPECT_EQ (reported, 0.0);
                continue;
            }
            ASSERT_GT (reported, 0.0);
            ASSERT_LT (reported, 120.0);

            // One second of noise, then silence for the reported time and a second more.
            const int inputEnd = (int)rate;
            auto input = test::noise (inputEnd + (int)std::ceil ((reported + 1.0) * rate), 0.3f, 5);
            std::fill (input.begin() + inputEnd, input.end(), 0.0f);
            const auto out = test::render (p, test::toStereo (input), 512);

            const double measured =
                measuredTailSeconds (test::channel (out, 0), inputEnd + p.getLatencySamples(), rate);
            EXPECT_GE (measured, 0.0) << "still ringing a second after the reported tail";
            EXPECT_LE (measured, reported) << "reported " << reported << " s";
            // Not a blanket figure: the report follows the settings.
            EXPECT_LE (reported, 3.0 * measured + 0.5) << "measured " << measured << " s";
        }
}

// Stage gains that lift the voice lift each ring with it, while the limiter holds the output's
// peak at its ceiling: the reported tail grows with them, still covers what is heard (60 dB under
// the output's peak) with every gain at its maximum, and stays as it was at unity. The report
// follows the gains as they move, without a new prepare.
TEST_F (TailLengthTest, ReportedTailCoversRingsLiftedByStageGains)
{
    const Settings delay{{"atmosphere_active", 1.0f},
                         {"atmosphere_reverb_on", 0.0f},
                         {"atmosphere_delay_amount", 100.0f},
                         {"atmosphere_delay_rate", 0.0f}, // 1/2: the longest echo, 2.5 s
                         {"atmosphere_bpm", 40.0f}};
    const Settings reverb{{"atmosphere_active", 1.0f},
                          {"atmosphere_delay_on", 0.0f},
                          {"atmosphere_reverb_amount", 100.0f},
                          {"atmosphere_reverb_decay", 10.0f}};
    const Settings superReverb{{"stage_super_reverb_on", 1.0f}, {"stage_super_reverb_amount", 100.0f}};
    const Settings unity{};
    const Settings intoTheEffect{{"control_active", 1.0f},
                                 {"character_active", 1.0f},
                                 {"global_input_gain_db", 12.0f},
                                 {"control_gain_db", 24.0f},
                                 {"character_gain_db", 24.0f}};
    const Settings aroundTheEffect{
        {"character_active", 1.0f}, {"power_active", 1.0f}, {"character_gain_db", 24.0f}, {"power_gain_db", 24.0f}};
    const Settings everyGainAtMaximum{
        {"control_active", 1.0f},      {"character_active", 1.0f},      {"power_active", 1.0f},
        {"motion_active", 1.0f},       {"global_input_gain_db", 12.0f}, {"control_gain_db", 24.0f},
        {"character_gain_db", 24.0f},  {"power_gain_db", 24.0f},        {"motion_gain_db", 24.0f},
        {"atmosphere_gain_db", 24.0f}, {"global_output_gain_db", 12.0f}};
    struct Row
    {
        const char* name;
        const Settings* effect;
        const Settings* gains;
    };
    const Row rows[] = {
        {"delay at unity", &delay, &unity},
        {"delay, input, Control and Character lifted", &delay, &intoTheEffect},
        {"delay, every gain at its maximum", &delay, &everyGainAtMaximum},
        {"reverb at unity", &reverb, &unity},
        {"reverb, Character and Power lifted", &reverb, &aroundTheEffect},
        {"reverb, every gain at its maximum", &reverb, &everyGainAtMaximum},
        {"super reverb at unity", &superReverb, &unity},
        {"super reverb, every gain at its maximum", &superReverb, &everyGainAtMaximum},
    };
    constexpr double rate = 48000.0;

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        MivoraAudioProcessor p;
        test::neutralise (p);
        for (const auto& [id, value] : *row.effect)
            test::setParam (p, id, value);
        p.prepareToPlay (rate, 512);
        const double atUnity = p.getTailLengthSeconds();
        for (const auto& [id, value] : *row.gains)
            test::setParam (p, id, value);
        const double reported = p.getTailLengthSeconds();
        if (row.gains == &unity)
            ASSERT_EQ (reported, atUnity);
        else
            ASSERT_GT (reported, atUnity);
        // Bounded: even every gain at its maximum asks for a few times the tail at unity.
        ASSERT_LT (reported, 3.5 * atUnity);

        const int inputEnd = (int)rate;
        auto input = test::noise (inputEnd + (int)std::ceil ((reported + 1.0) * rate), 0.3f, 5);
        std::fill (input.begin() + inputEnd, input.end(), 0.0f);
        const auto out = test::render (p, test::toStereo (input), 512);

        const double measured = measuredTailSeconds (test::channel (out, 0), inputEnd + p.getLatencySamples(), rate);
        EXPECT_GE (measured, 0.0) << "still ringing a second after the reported tail of " << reported << " s";
        EXPECT_LE (measured, reported) << "reported " << reported << " s";
        EXPECT_LE (reported, 1.6 * measured + 0.5) << "measured " << measured << " s";
    }
}
