#include <gtest/gtest.h>

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>
#include <vector>

#include "soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"

namespace
{
constexpr int fftOrder = 14;
constexpr int fftSize = 1 << fftOrder;

// Renders a pad holding a 2.5 s sine at the file's rate on a device at another: the first
// second comes from memory, the rest through the stream, both resampled.
std::vector<float> playTone (const juce::File& folder, double toneHz, double fileRate, double deviceRate)
{
    const auto file = folder.getChildFile ("tone.wav");
    const auto frames = static_cast<int> (2.5 * fileRate);
    const auto tone = test::sine (toneHz, fileRate, frames, 0.5f);
    juce::AudioBuffer<float> data (1, frames);
    data.copyFrom (0, 0, tone.data(), frames);
    if (!test::writeWav (file, data, fileRate, 32))
        return {};

    SoundboardEngine engine;
    engine.setNonRealtime (true);
    engine.prepareToPlay (deviceRate, 512);
    if (!engine.loadPadFile (0, file))
        return {};
    engine.triggerPad (0);

    std::vector<float> out;
    juce::AudioBuffer<float> buffer (2, 512);
    while (out.size() < static_cast<size_t> (2.3 * deviceRate))
    {
        buffer.clear();
        engine.mixInto (buffer);
        out.insert (out.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + 512);
    }
    return out;
}

// Levels (dBFS of a sine's amplitude) of the spectrum of x[start, start + fftSize), under a
// Kaiser window whose side lobes lie far below anything measured here.
std::vector<float> spectrumDb (const std::vector<float>& x, int start)
{
    constexpr double beta = 20.0;
    std::vector<float> data (2 * fftSize, 0.0f);
    double windowSum = 0.0;
    for (int n = 0; n < fftSize; ++n)
    {
        const double r = 2.0 * n / (fftSize - 1) - 1.0;
        const double w = std::cyl_bessel_i (0.0, beta * std::sqrt (1.0 - r * r)) / std::cyl_bessel_i (0.0, beta);
        windowSum += w;
        data[static_cast<size_t> (n)] = static_cast<float> (x[static_cast<size_t> (start + n)] * w);
    }

    juce::dsp::FFT fft (fftOrder);
    fft.performFrequencyOnlyForwardTransform (data.data());
    std::vector<float> levels (fftSize / 2);
    for (size_t k = 0; k < levels.size(); ++k)
        levels[k] = juce::Decibels::gainToDecibels (static_cast<float> (data[k] / (0.5 * windowSum)), -300.0f);
    return levels;
}

class PadResamplingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                     .getNonexistentChildFile ("mivora-resampling", "", false);
        ASSERT_TRUE (folder.createDirectory().wasOk());
    }

    void TearDown() override { folder.deleteRecursively(); }

    test::CleanUserFolder userFolder;
    juce::File folder;
};
} // namespace

// High-rate pad files on lower-rate devices: whatever lies above the device's Nyquist is gone
// instead of folding back, and what lies below it leaves no image or alias, in the part played
// from memory and in the streamed part alike.
TEST_F (PadResamplingTest, HighRateFilesLeaveNoAliasOnLowerRateDevices)
{
    for (const double fileRate : {88200.0, 96000.0, 192000.0})
    {
        for (const double deviceRate : {44100.0, 48000.0})
        {
            const double deviceNyquist = deviceRate / 2.0;
            for (const double toneHz :
                 {18000.0, 0.9 * deviceNyquist, 1.1 * deviceNyquist, 30000.0, 0.95 * fileRate / 2.0})
            {
                SCOPED_TRACE (juce::String (fileRate) + " Hz file on " + juce::String (deviceRate) + " Hz, tone " +
                              juce::String (toneHz) + " Hz");
                const auto out = playTone (folder, toneHz, fileRate, deviceRate);
                ASSERT_FALSE (out.empty());

                const bool heard = toneHz < deviceNyquist;
                const double binHz = deviceRate / fftSize;
                for (const double from : {0.1, 1.4})
                {
                    SCOPED_TRACE (from < 1.0 ? "from memory" : "streamed");
                    const int start = static_cast<int> (from * deviceRate);
                    const auto levels = spectrumDb (out, start);
                    float worst = -300.0f;
                    double worstHz = 0.0;
                    for (size_t k = 1; k < levels.size(); ++k)
                    {
                        const double hz = static_cast<double> (k) * binHz;
                        if (heard && std::abs (hz - toneHz) < 16.0 * binHz)
                            continue;
                        if (levels[k] > worst)
                        {
                            worst = levels[k];
                            worstHz = hz;
                        }
                    }
                    EXPECT_LT (worst, -90.0f) << "at " << worstHz << " Hz";
                    // Heard as it was, below the filter's edge.
                    if (heard && toneHz < 0.9 * deviceNyquist)
                    {
                        EXPECT_NEAR (test::levelAtDb (out, toneHz, deviceRate, start, fftSize), -6.02f, 0.1f);
                    }
                }
            }
        }
    }
}

// A tone well inside the pass band keeps its level and its pitch through the resampler.
TEST_F (PadResamplingTest, PassBandToneKeepsItsLevelAndFrequency)
{
    constexpr double toneHz = 1000.0;
    for (const double fileRate : {22050.0, 44100.0, 88200.0, 96000.0, 192000.0})
    {
        for (const double deviceRate : {44100.0, 48000.0, 96000.0})
        {
            SCOPED_TRACE (juce::String (fileRate) + " Hz file on " + juce::String (deviceRate) + " Hz");
            const auto out = playTone (folder, toneHz, fileRate, deviceRate);
            ASSERT_FALSE (out.empty());

            for (const double from : {0.1, 1.4})
            {
                const auto start = static_cast<int> (from * deviceRate);
                const auto span = static_cast<int> (0.5 * deviceRate);
                EXPECT_NEAR (test::levelAtDb (out, toneHz, deviceRate, start, span), -6.02f, 0.1f);

                // Pitch from the upward zero crossings, placed between samples, over half a second.
                double first = -1.0, last = -1.0;
                int crossings = 0;
                for (int i = start + 1; i < start + span; ++i)
                {
                    const float a = out[static_cast<size_t> (i - 1)], b = out[static_cast<size_t> (i)];
                    if (a < 0.0f && b >= 0.0f)
                    {
                        const double at = i - 1 + a / (a - b);
                        if (first < 0.0)
                            first = at;
                        last = at;
                        ++crossings;
                    }
                }
                ASSERT_GT (crossings, 100);
                const double measuredHz = (crossings - 1) * deviceRate / (last - first);
                EXPECT_NEAR (measuredHz, toneHz, toneHz * 1.0e-5);
            }
        }
    }
}
