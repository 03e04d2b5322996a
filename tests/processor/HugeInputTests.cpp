#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
struct HugeInputTest : ::testing::Test
{
    test::CleanUserFolder clean;
};

using Settings = std::vector<std::pair<const char*, float>>;
} // namespace

// One absurd but finite sample, of either sign, never leaves the plug-in silent or ringing: after
// the reported latency and tail (and 50 ms) the output is below -60 dBFS, and a tone that follows
// comes through. One row per effect with a feedback path or a level detector, and the default
// chain with all of them on.
TEST_F (HugeInputTest, OneHugeSampleNeitherSilencesNorLeavesRinging)
{
    struct Configuration
    {
        const char* name;
        bool neutral;
        Settings settings;
    };
    const Configuration configurations[] = {
        {"reverb",
         true,
         {{"atmosphere_active", 1.0f}, {"atmosphere_delay_on", 0.0f}, {"atmosphere_reverb_amount", 80.0f}}},
        {"super reverb", true, {{"stage_super_reverb_on", 1.0f}}},
        {"delay",
         true,
         {{"atmosphere_active", 1.0f}, {"atmosphere_reverb_on", 0.0f}, {"atmosphere_delay_amount", 80.0f}}},
        {"compressor", true, {{"control_active", 1.0f}, {"control_compressor_macro", 100.0f}}},
        {"whole chain",
         false,
         {{"atmosphere_active", 1.0f},
          {"atmosphere_reverb_amount", 60.0f},
          {"atmosphere_delay_amount", 60.0f},
          {"control_compressor_macro", 80.0f},
          {"stage_super_reverb_on", 1.0f}}},
    };
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const int at = (int)(0.1 * rate);

    for (const auto& c : configurations)
        for (const float size : {1.0e3f, 1.0e6f, 1.0e10f, 1.0e15f, 1.0e19f, 1.0e30f, 3.0e38f})
            for (const float sign : {1.0f, -1.0f})
            {
                SCOPED_TRACE (juce::String (c.name) + ", one sample of " + juce::String (sign * size));
                MivoraAudioProcessor p;
                if (c.neutral)
                    test::neutralise (p);
                for (const auto& [id, value] : c.settings)
                    test::setParam (p, id, value);
                p.prepareToPlay (rate, block);
                const double tail = p.getTailLengthSeconds();
                ASSERT_LT (tail, 60.0);

                const int quietFrom = at + p.getLatencySamples() + (int)((tail + 0.05) * rate);
                const int toneFrom = quietFrom + (int)(0.1 * rate);
                auto input = test::sine (440.0, rate, toneFrom + (int)(0.5 * rate), 0.1f);
                std::fill (input.begin(), input.begin() + toneFrom, 0.0f);
                input[(size_t)at] = sign * size;

                const auto out = test::channel (test::render (p, test::toStereo (input), block), 0);
                ASSERT_TRUE (test::allFinite (out));
                EXPECT_LT (test::peakDb (out, quietFrom, toneFrom - quietFrom), -60.0f);
                EXPECT_GT (test::rmsDb (out, (int)out.size() - (int)(0.2 * rate)), -40.0f);
            }
}
