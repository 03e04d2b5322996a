#include <gtest/gtest.h>

#include "dsp/blocks/DspUtils.h"
#include "dsp/filters/LinearPhaseEqualizer.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <thread>

namespace
{
constexpr int reportedLatency = 511;

// Runs the buffer through in blocks of the given size.
void processInBlocks (LinearPhaseEqualizer& lp, juce::AudioBuffer<float>& buffer, int blockSize)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        test::process (lp, view);
    }
}

// Impulse response of the running filter on one channel (the earlier state flushed by silence).
std::vector<float> impulseResponse (LinearPhaseEqualizer& lp, int numChannels = 2, int channel = 0, int blockSize = 512)
{
    juce::AudioBuffer<float> buffer (numChannels, 4096);
    buffer.clear();
    for (int ch = 0; ch < numChannels; ++ch)
        buffer.setSample (ch, 2048, 1.0f);
    processInBlocks (lp, buffer, blockSize);
    return test::channel (buffer, channel, 2048, 2048);
}

double responseDb (const std::vector<float>& h, double hz, double rate)
{
    std::complex<double> sum = 0.0;
    const auto w = juce::MathConstants<double>::twoPi * hz / rate;
    for (size_t n = 0; n < h.size(); ++n)
        sum += (double)h[n] * std::polar (1.0, -w * (double)n);
    return 20.0 * std::log10 (std::abs (sum));
}

// A new response travels through the convolution's background loader and a crossfade:
// keep the audio side running on silence until the response at hz reaches the wanted
// level (or a generous time-out passes), and return the level last seen.
double waitForResponseDb (LinearPhaseEqualizer& lp, double hz, double wantedDb, double rate = 48000.0)
{
    juce::AudioBuffer<float> silence (2, 512);
    double level = 0.0;

    for (int attempt = 0; attempt < 100; ++attempt)
    {
        for (int i = 0; i < 10; ++i)
        {
            silence.clear();
            test::process (lp, silence);
            std::this_thread::sleep_for (std::chrono::milliseconds (4));
        }

        level = responseDb (impulseResponse (lp), hz, rate);

        if (std::abs (level - wantedDb) < 0.1)
            break;
    }

    return level;
}

size_t loudestSample (const std::vector<float>& h)
{
    return (size_t)std::distance (
        h.begin(),
        std::max_element (h.begin(), h.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); }));
}

struct Settings
{
    const char* name;
    int curve;
    float low, mid, high, lowCut, highCut;
};

const Settings settingsCases[] = {
    {"flat", 0, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f},
    {"Clarity boosted", 2, 12.0f, 6.0f, 12.0f, 0.0f, 1.0f},
    {"Contour cut", 4, -12.0f, 8.0f, -6.0f, 0.0f, 1.0f},
    {"Amber Glow with cuts", 7, 6.0f, -6.0f, 9.0f, 0.3f, 0.85f},
};

void apply (CharacterEqualizer& eq, const Settings& s)
{
    eq.setCurve (s.curve);
    eq.setLowGain (s.low);
    eq.setMidGain (s.mid);
    eq.setHighGain (s.high);
    eq.setLowCutHz (::dsp::cutKnobToHz (s.lowCut));
    eq.setHighCutHz (::dsp::cutKnobToHz (s.highCut));
}

// Level at hz of the response designed from the equaliser's current settings.
double designedDb (const CharacterEqualizer& eq, double hz)
{
    const auto settings = eq.getSettings();
    const auto taps = LinearPhaseEqualizer::designImpulseResponse (settings, settings.sampleRate);
    return responseDb (test::channel (taps, 0), hz, settings.sampleRate);
}

struct LinearPhaseFixture : testing::Test
{
    void prepare (double rate, int blockSize = 512)
    {
        eq.prepare (test::processSpec (rate, 0));
        lp.prepare (test::processSpec (rate, std::max (blockSize, 1)), eq);
    }

    CharacterEqualizer eq;
    LinearPhaseEqualizer lp;
};
} // namespace

TEST_F (LinearPhaseFixture, ImpulseIsDelayedByExactlyTheReportedLatencyAndSymmetric)
{
    EXPECT_EQ (lp.getLatencySamples(), reportedLatency);
    EXPECT_EQ (LinearPhaseEqualizer::designImpulseResponse (eq.getSettings(), 48000.0).getNumSamples(),
               2 * reportedLatency + 1);

    for (const auto& s : settingsCases)
    {
        SCOPED_TRACE (s.name);
        apply (eq, s);
        prepare (48000.0);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto h = impulseResponse (lp, 2, ch);
            const auto peak = std::abs (h[loudestSample (h)]);
            EXPECT_EQ (loudestSample (h), (size_t)reportedLatency);

            // Symmetric about the reported delay: linear phase, group delay exactly 511.
            float worstAsymmetry = 0.0f, worstTail = 0.0f;
            for (int d = 1; d <= reportedLatency; ++d)
                worstAsymmetry = std::max (
                    worstAsymmetry, std::abs (h[(size_t)(reportedLatency + d)] - h[(size_t)(reportedLatency - d)]));
            for (size_t n = 2 * reportedLatency + 1; n < h.size(); ++n)
                worstTail = std::max (worstTail, std::abs (h[n]));

            EXPECT_LT (worstAsymmetry, 1.0e-5f * peak);
            EXPECT_LT (worstTail, 1.0e-5f * peak);
        }
    }
}

TEST_F (LinearPhaseFixture, MagnitudeMatchesTheMinimumPhasePath)
{
    for (double rate : {44100.0, 48000.0, 96000.0})
        for (const auto& s : settingsCases)
        {
            SCOPED_TRACE (testing::Message() << s.name << " at " << rate << " Hz");
            apply (eq, s);
            prepare (rate);
            const auto h = impulseResponse (lp);

            // 1023 taps span about 21 ms at 48 kHz: narrow low-band peaks below a few hundred Hz
            // are smoothed, so the match is held from 700 Hz up.
            for (double hz : {700.0, 1000.0, 2500.0, 5500.0, 8500.0, 12000.0, 15000.0})
            {
                SCOPED_TRACE (hz);
                EXPECT_NEAR (responseDb (h, hz, rate), 20.0 * std::log10 (eq.getMagnitudeForFrequency (hz)), 0.15);
            }
        }
}

TEST_F (LinearPhaseFixture, RequestedRebuildReachesTheAudioPath)
{
    prepare (48000.0);
    EXPECT_TRUE (lp.rebuildIfRequested()) << "prepare leaves a rebuild due";
    EXPECT_FALSE (lp.rebuildIfRequested()) << "a request is taken once";
    EXPECT_NEAR (waitForResponseDb (lp, 1000.0, 0.0), 0.0, 0.1);

    eq.setMidGain (12.0f);
    lp.requestRebuild();
    EXPECT_TRUE (lp.rebuildIfRequested());
    EXPECT_NEAR (waitForResponseDb (lp, 1000.0, 12.0), 12.0, 0.1);

    // Two designs before the audio side collects one: the later one wins.
    eq.setMidGain (-12.0f);
    lp.rebuildFilter();
    eq.setMidGain (-6.0f);
    lp.rebuildFilter();
    EXPECT_NEAR (waitForResponseDb (lp, 1000.0, -6.0), -6.0, 0.1);
    const auto h = impulseResponse (lp);
    EXPECT_EQ (loudestSample (h), (size_t)reportedLatency);
}

TEST_F (LinearPhaseFixture, DoesNothingBeforePrepare)
{
    lp.rebuildFilter();
    EXPECT_TRUE (lp.rebuildIfRequested());

    auto buffer = test::toStereo (test::noise (512));
    const auto before = test::channel (buffer, 0);
    test::process (lp, buffer);
    EXPECT_EQ (test::channel (buffer, 0), before);
}

TEST_F (LinearPhaseFixture, AnyBlockSizeAndChannelCount)
{
    eq.setMidGain (6.0f);
    prepare (48000.0, 256);

    // Blocks of zero, odd and larger-than-prepared lengths keep the delay exact.
    juce::AudioBuffer<float> buffer (2, 6000);
    buffer.clear();
    buffer.setSample (0, 3000, 1.0f);
    buffer.setSample (1, 3000, 1.0f);
    int start = 0;
    for (int n : {0, 1, 17, 256, 1000, 3, 255, 0, 4468})
    {
        n = std::min (n, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), 2, start, n);
        test::process (lp, view);
        start += n;
    }
    ASSERT_EQ (start, 6000);
    const auto h = test::channel (buffer, 1, 3000, 2048);
    EXPECT_EQ (loudestSample (h), (size_t)reportedLatency);
    EXPECT_NEAR (responseDb (h, 1000.0, 48000.0), 6.0, 0.2);

    // Mono: channel 0 is filtered. A third channel is left alone.
    const auto mono = impulseResponse (lp, 1, 0, 256);
    EXPECT_EQ (loudestSample (mono), (size_t)reportedLatency);
    EXPECT_NEAR (responseDb (mono, 1000.0, 48000.0), 6.0, 0.2);

    juce::AudioBuffer<float> three (3, 1024);
    three.clear();
    three.setSample (2, 10, 0.5f);
    test::process (lp, three);
    EXPECT_FLOAT_EQ (three.getSample (2, 10), 0.5f);
}

TEST_F (LinearPhaseFixture, StaysFiniteAtEveryRateWithExtremeSettings)
{
    const auto input = test::toStereo (test::noise (4096, 1.0f, 5));

    for (double rate : {22050.0, 32000.0, 44100.0, 48000.0, 96000.0, 192000.0})
    {
        for (int curve = 0; curve < CharacterEqualizer::numCurves; ++curve)
            for (float gain : {-12.0f, 12.0f})
                for (const auto& [lowCut, highCut] : {std::pair{0.0f, 1.0f}, std::pair{1.0f, 0.0f}})
                {
                    SCOPED_TRACE (testing::Message() << rate << " Hz, curve " << curve << ", gain " << gain);
                    CharacterEqualizer::Settings s;
                    s.sampleRate = rate;
                    s.curveIndex = curve;
                    s.lowGainDb = s.midGainDb = s.highGainDb = gain;
                    s.lowCutHz = 20.0f * std::pow (1000.0f, lowCut);
                    s.highCutHz = 20.0f * std::pow (1000.0f, highCut);
                    const auto taps = LinearPhaseEqualizer::designImpulseResponse (s, rate);
                    ASSERT_TRUE (test::allFinite (taps));
                }

        SCOPED_TRACE (rate);
        apply (eq, {"loudest", 6, 12.0f, 12.0f, 12.0f, 0.0f, 1.0f});
        prepare (rate);
        auto buffer = input;
        processInBlocks (lp, buffer, 512);
        ASSERT_TRUE (test::allFinite (buffer));
        ASSERT_LT (test::peakDb (test::channel (buffer, 0)), 40.0f);
    }
}

TEST_F (LinearPhaseFixture, RebuildsOnTheMessageThreadWhileTheAudioThreadRuns)
{
    prepare (48000.0);
    std::atomic<bool> running{true}, allFinite{true};

    // The audio side as the chain drives it: move a gain, flag a rebuild, filter a block.
    std::thread audio (
        [&]
        {
            auto block = test::toStereo (test::noise (512, 0.5f, 9));
            for (int i = 0; running.load(); ++i)
            {
                if (eq.setMidGain ((float)(i % 25) - 12.0f))
                    lp.requestRebuild();

                auto buffer = block;
                test::process (lp, buffer);
                allFinite = allFinite && test::allFinite (buffer);
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
            eq.setMidGain (9.0f);
            lp.requestRebuild();
        });

    for (int tick = 0; tick < 60; ++tick)
    {
        lp.rebuildIfRequested();
        std::this_thread::sleep_for (std::chrono::milliseconds (3));
    }

    running = false;
    audio.join();
    EXPECT_TRUE (allFinite.load());

    // The last setting made on the audio thread is what the filter ends up with.
    EXPECT_TRUE (lp.rebuildIfRequested());
    EXPECT_NEAR (waitForResponseDb (lp, 1000.0, 9.0), 9.0, 0.1);
}

// A boost set before prepare is in the very first block: nothing waits for the timer.
TEST_F (LinearPhaseFixture, FirstBlockAlreadyCarriesTheCurrentSettings)
{
    eq.prepare (test::processSpec (48000.0, 0));
    eq.setLowGain (12.0f);
    lp.prepare ({48000.0, 512, 2}, eq);
    // The 1023 taps round off the low band's peak a little; the boost is the design's own.
    const double wanted = designedDb (eq, 180.0);
    ASSERT_GT (wanted, 10.0);

    // The impulse enters with the first block.
    juce::AudioBuffer<float> buffer (2, 2048);
    buffer.clear();
    buffer.setSample (0, 0, 1.0f);
    buffer.setSample (1, 0, 1.0f);
    processInBlocks (lp, buffer, 512);
    EXPECT_NEAR (responseDb (test::channel (buffer, 0, 0, 1024), 180.0, 48000.0), wanted, 0.05);
}

// Offline, a change takes effect before the next block, and the new filter continues from the
// input the old one had seen: from the switch on, the output is what a filter that always had
// the new settings gives. A design the timer made from older settings never replaces it.
TEST_F (LinearPhaseFixture, OfflineUpdateAppliesBeforeTheNextBlock)
{
    const int n = 8192, half = 4096;
    const auto input = test::toStereo (test::noise (n, 0.3f, 3));

    CharacterEqualizer boostedEq;
    LinearPhaseEqualizer reference;
    boostedEq.prepare (test::processSpec (48000.0, 0));
    boostedEq.setLowGain (12.0f);
    reference.prepare ({48000.0, 512, 2}, boostedEq);
    auto expected = input;
    processInBlocks (reference, expected, 512);

    prepare (48000.0);
    auto output = input;
    juce::AudioBuffer<float> first (output.getArrayOfWritePointers(), 2, 0, half);
    processInBlocks (lp, first, 512);

    eq.setLowGain (6.0f);
    lp.requestRebuild();
    lp.rebuildFilter(); // the timer's design, collected by a later block
    eq.setLowGain (12.0f);
    lp.requestRebuild();
    lp.rebuildNowIfChanged();

    juce::AudioBuffer<float> second (output.getArrayOfWritePointers(), 2, half, n - half);
    processInBlocks (lp, second, 512);

    float worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = half; i < n; ++i)
            worst = std::max (worst, std::abs (output.getSample (ch, i) - expected.getSample (ch, i)));
    EXPECT_LT (worst, 1.0e-4f);

    // Give the convolution's loader every chance to bring in the stale design.
    juce::AudioBuffer<float> silence (2, 512);
    for (int i = 0; i < 50; ++i)
    {
        silence.clear();
        test::process (lp, silence);
        std::this_thread::sleep_for (std::chrono::milliseconds (4));
    }
    EXPECT_NEAR (responseDb (impulseResponse (lp), 180.0, 48000.0), designedDb (eq, 180.0), 0.05);
}
