#include <gtest/gtest.h>

#include "dsp/dynamics/OutputLimiter.h"
#include "processor/MivoraAudioProcessor.h"
#include "support/RecordedSpeech.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
struct HotGainTest : ::testing::Test
{
    test::CleanUserFolder clean;
};

using Settings = std::vector<std::pair<const char*, float>>;

// Every stage gain at its maximum: over 140 dB of gain ahead of the output limiter.
const Settings everyGainAtMaximum{{"global_input_gain_db", 12.0f}, {"control_gain_db", 24.0f},
                                  {"character_gain_db", 24.0f},    {"power_gain_db", 24.0f},
                                  {"motion_gain_db", 24.0f},       {"atmosphere_gain_db", 24.0f},
                                  {"global_output_gain_db", 12.0f}};
} // namespace

// Hot gains never mute the voice: with the default modules on and the stage gains at their
// maxima, the output sounds at the limiter's ceiling for as long as the voice plays. Measured in
// 10 ms windows from where the reported latency puts the input's start.
TEST_F (HotGainTest, StageGainsAtTheirMaximaSoundAtTheCeiling)
{
    constexpr double rate = 48000.0;
    constexpr int window = 480;
    const float ceilingDb = 20.0f * std::log10 (OutputLimiter::clipLevel);
    struct Row
    {
        const char* name;
        Settings settings;
    };
    Settings fourModuleGains = everyGainAtMaximum;
    fourModuleGains.emplace_back ("motion_gain_db", 0.0f);
    const Row rows[] = {{"every stage gain at its maximum", everyGainAtMaximum},
                        {"Motion at unity, the other gains at their maxima", fourModuleGains}};

    const auto speech = test::recordedSpeech (rate);
    ASSERT_FALSE (speech.empty());
    const auto tone = test::sine (220.0, rate, (int)(2.0 * rate), 0.1f); // -20 dBFS

    for (const auto& row : rows)
        for (const bool isSpeech : {false, true})
        {
            SCOPED_TRACE (juce::String (row.name) + (isSpeech ? ", speech" : ", 220 Hz at -20 dBFS"));
            const auto& input = isSpeech ? speech : tone;
            int latency = 0;
            const auto renderAt = [&] (int block)
            {
                MivoraAudioProcessor p;
                for (const auto& [id, value] : row.settings)
                    test::setParam (p, id, value);
                p.prepareToPlay (rate, block);
                auto rendered = test::channel (test::render (p, test::toStereo (input), block), 0);
                latency = p.getLatencySamples();
                return rendered;
            };
            const auto out = renderAt (512);
            ASSERT_TRUE (test::allFinite (out));
            // Held at the ceiling the same way whatever the block size.
            if (!isSpeech)
            {
                ASSERT_EQ (renderAt (61), out);
            }

            EXPECT_NEAR (test::peakDb (out), ceilingDb, 0.1f);
            for (int start = 0; start + window <= (int)out.size() - latency; start += window)
            {
                const float heardDb = test::rmsDb (out, start + latency, window);
                // A sine's RMS lies 3 dB below its peak. Speech is judged in its words, not its
                // pauses: compressed and limited, they stay loud.
                if (!isSpeech)
                {
                    ASSERT_GT (heardDb, ceilingDb - 4.5f) << "tone at " << start / rate << " s";
                }
                else if (test::rmsDb (input, start, window) > -30.0f)
                {
                    ASSERT_GT (heardDb, -25.0f) << "word at " << start / rate << " s";
                }
            }
        }
}
