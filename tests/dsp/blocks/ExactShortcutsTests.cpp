#include <gtest/gtest.h>

#include "chain/ModuleCall.h"
#include "chain/SwitchFade.h"
#include "chain/TailGate.h"
#include "dsp/blocks/ExactShortcuts.h"
#include "dsp/dynamics/OutputLimiter.h"
#include "dsp/space/ModulatedReverb.h"
#include "dsp/texture/PowerDrive.h"
#include "dsp/dynamics/VocalCompressor.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
bool sameResult (float a, float b)
{
    return dsp::sameBits (a, b) || (std::isnan (a) && std::isnan (b));
}
} // namespace

// The shortcut must answer exactly as the call it spares, on both sides of its bound.
TEST (ExactShortcuts, PowTenMatchesPowBitForBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> exponents = {0.0f,  -0.0f,   1.0e-45f, 0x1p-30f, -0x1p-30f, 0x1p-26f, -0.05f,  0.15f,
                                    -5.0f, -100.0f, 38.0f,    nan,      inf,       -inf,     1.0e-7f, -1.0e-7f};
    for (float e = 0x1p-40f; e < 0x1p-20f; e *= 1.0001f)
    {
        exponents.push_back (e);
        exponents.push_back (-e);
    }
    for (const float e : exponents)
        EXPECT_TRUE (sameResult (dsp::powTenOrOne (e), std::pow (10.0f, e))) << e;
}

TEST (ExactShortcuts, PeakLevelMemoMatchesGainToDb)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float peaks[] = {0.5f, 0.5f, 0.0f, 0.0f, 1.0e-6f, 0.25f, nan, nan, 0.25f, 1.0e30f, 0.5f};
    dsp::PeakLevelMemo memo;
    for (const float p : peaks)
        EXPECT_TRUE (sameResult (memo (p), dsp::gainToDb (p))) << p;
}

// One shaper call serves both sides only when they hold the same sample; sides that differ are
// each shaped. Swapping the inputs of the linked compressor must swap its outputs exactly.
TEST (ExactShortcuts, CompressorSidesStayApartWhenTheyDiffer)
{
    const auto a = test::harmonicTone (220.0, 96000.0, 4000, 0.6f);
    const auto b = test::noise (4000, 0.3f, 3);
    VocalCompressor forward, swapped;
    for (auto* c : {&forward, &swapped})
    {
        c->prepare (test::processSpec (96000.0));
        c->setCurve (5);
        c->setMacro (90.0f);
        c->setColour (100.0f);
    }
    for (size_t i = 0; i < a.size(); ++i)
    {
        // Every fourth pair holds equal sides, the case the shortcut takes.
        float l1 = a[i], r1 = i % 4 == 0 ? a[i] : b[i];
        float l2 = r1, r2 = l1;
        forward.processStereoSample (l1, r1);
        swapped.processStereoSample (l2, r2);
        ASSERT_TRUE (dsp::sameBits (l1, r2) && dsp::sameBits (r1, l2)) << i;
    }
}

// The stereo pass must give each channel what a channel run alone gets, while the mix glides.
TEST (ExactShortcuts, DriveStereoPassMatchesChannelsAlone)
{
    const auto a = test::harmonicTone (180.0, 48000.0, 2048, 0.8f);
    auto b = test::noise (2048, 0.5f, 5);
    for (size_t i = 0; i < b.size(); i += 3)
        b[i] = a[i];

    const auto run = [] (std::vector<std::vector<float>> channels)
    {
        PowerDrive drive;
        drive.prepare (test::processSpec (48000.0));
        drive.setType (2);
        drive.setIntensity (70.0f);
        drive.setMix (20.0f);
        std::vector<float*> pointers;
        for (auto& c : channels)
            pointers.push_back (c.data());
        for (size_t start = 0; start < 2048; start += 512)
        {
            if (start == 512)
                drive.setMix (90.0f); // glides over the following blocks
            juce::dsp::AudioBlock<float> block (pointers.data(), pointers.size(), start, 512);
            drive.process (juce::dsp::ProcessContextReplacing<float> (block));
        }
        return channels;
    };

    const auto stereo = run ({a, b});
    const auto left = run ({a});
    const auto right = run ({b});
    for (size_t i = 0; i < a.size(); ++i)
        ASSERT_TRUE (dsp::sameBits (stereo[0][i], left[0][i]) && dsp::sameBits (stereo[1][i], right[0][i])) << i;
}

// The compressor takes its detectors' middle, its gain and its colour a run at a time; sample for
// sample it must give what it gives one pair at a time, for stereo and mono runs of any length,
// while the macro and colour glide and when the curve changes.
TEST (ExactShortcuts, CompressorRunsMatchSamplesAlone)
{
    const int n = 9000;
    const auto a = test::harmonicTone (180.0, 96000.0, n, 0.9f);
    auto b = test::noise (n, 0.4f, 9);
    for (int i = 0; i < n; i += 5)
        b[(size_t)i] = a[(size_t)i]; // equal sides now and then
    const int runLengths[] = {1, 7, 64, 100, 700};

    for (const bool mono : {false, true})
    {
        for (const int runLength : runLengths)
        {
            VocalCompressor perSample, perRun;
            for (auto* c : {&perSample, &perRun})
            {
                c->prepare (test::processSpec (96000.0));
                c->setCurve (1);
                c->setMacro (80.0f);
                c->setColour (100.0f);
            }
            auto l1 = a, r1 = mono ? a : b, l2 = l1, r2 = r1;
            dsp::PeakLevelMemo levels;
            for (int start = 0; start < n; start += runLength)
            {
                const int count = std::min (runLength, n - start);
                // Knob moves that glide, and a curve change, at sample 2000, 4000 and 6000.
                for (auto* c : {&perSample, &perRun})
                {
                    if (start <= 2000 && 2000 < start + count)
                        c->setMacro (35.0f);
                    if (start <= 4000 && 4000 < start + count)
                        c->setColour (40.0f);
                    if (start <= 6000 && 6000 < start + count)
                        c->setCurve (5);
                }
                for (int i = start; i < start + count; ++i)
                {
                    float copy = l1[(size_t)i];
                    perSample.processStereoSample (l1[(size_t)i], mono ? copy : r1[(size_t)i]);
                }
                std::vector<float> runLevels ((size_t)count);
                for (int i = 0; i < count; ++i)
                {
                    const size_t k = (size_t)(start + i);
                    runLevels[(size_t)i] = levels (std::max (std::abs (l2[k]), std::abs (r2[k])));
                }
                perRun.processStereoRun (l2.data() + start, mono ? nullptr : r2.data() + start, runLevels.data(),
                                         count);
            }
            for (int i = 0; i < n; ++i)
                ASSERT_TRUE (dsp::sameBits (l1[(size_t)i], l2[(size_t)i])
                             && (mono || dsp::sameBits (r1[(size_t)i], r2[(size_t)i])))
                    << (mono ? "mono" : "stereo") << " run " << runLength << " sample " << i;
        }
    }
}


// The limiter's runs skip the gain follower while it rests at 0 dB under the ceiling, and pick
// the envelope's coefficient by a branch: a voice just under the ceiling, one that crosses it
// mid-run, one far over it, a lone spike and silence must come out of the runs exactly as sample
// by sample, at block sizes that cut the runs anywhere.
TEST (ExactShortcuts, LimiterRunsMatchSamplesAlone)
{
    constexpr double rate = 96000.0;
    constexpr int length = 24000;
    const auto tone = test::harmonicTone (220.0, rate, length, 1.0f);
    const auto breath = test::noise (length, 1.0f, 7);
    ASSERT_GT (test::peakDb (tone), -20.0f);
    // Quiet, then peaks just under and just over the ceiling (the envelope hovers at it, where the
    // gain moves without the clamp hiding it), then far over it, then quiet, then a spike in
    // silence; the sides differ so the linked peak takes each in turn.
    const float peak = juce::Decibels::decibelsToGain (test::peakDb (tone));
    std::vector<float> left ((size_t)length), right ((size_t)length);
    for (int i = 0; i < length; ++i)
    {
        const float level = (i < 2000    ? 0.3f
                             : i < 5000  ? juce::Decibels::decibelsToGain (-0.32f)
                             : i < 8000  ? juce::Decibels::decibelsToGain (-0.2f)
                             : i < 10000 ? 1.6f
                             : i < 20000 ? 0.25f
                                         : 0.0f)
                            / peak;
        left[(size_t)i] = level * tone[(size_t)i];
        right[(size_t)i] = level * (0.6f * tone[(size_t)i] + 0.2f * breath[(size_t)i]);
    }
    left[22000] = 1.2f;

    for (const int blockSize : {1, 7, 64, 100, 512})
    {
        OutputLimiter runs, samples;
        for (auto* l : {&runs, &samples})
            l->prepare (test::processSpec (rate, blockSize));
        juce::AudioBuffer<float> block (2, blockSize);
        for (int start = 0; start + blockSize <= length; start += blockSize)
        {
            for (int i = 0; i < blockSize; ++i)
            {
                block.setSample (0, i, left[(size_t)(start + i)]);
                block.setSample (1, i, right[(size_t)(start + i)]);
            }
            test::process (runs, block);
            for (int i = 0; i < blockSize; ++i)
            {
                float l = left[(size_t)(start + i)], r = right[(size_t)(start + i)];
                samples.processStereoSample (l, r);
                ASSERT_TRUE (dsp::sameBits (block.getSample (0, i), l)) << blockSize << " at " << start + i;
                ASSERT_TRUE (dsp::sameBits (block.getSample (1, i), r)) << blockSize << " at " << start + i;
            }
            ASSERT_TRUE (dsp::sameBits (runs.getEnvelopeDb(), samples.getEnvelopeDb())) << blockSize << " at " << start;
            // The peak taken while clipping is the meter's scan of the block.
            ASSERT_TRUE (dsp::sameBits (runs.getOutputPeak(), getPeakMagnitude (block))) << blockSize << " at " << start;
            ASSERT_EQ (runs.getGainDb(), samples.getGainDb()) << blockSize << " at " << start;
        }
        // The voice did reach the ceiling (the gain lets go over seconds, not within this signal).
        EXPECT_LT (samples.getGainDb(), -0.1f);
    }
}

// A send fed silence is not scanned again before its effect may rest: the feed says so only
// while it is wholly dry, never for the block in which a fade-out ends. An effect gated with the
// feed's word must sound exactly as one whose gate looks at every block.
TEST (ExactShortcuts, SendFedSilenceRestsAsOneScanned)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    constexpr int length = 48000;
    const auto voice = test::harmonicTone (180.0, rate, length, 0.5f);
    ModulatedReverb told, scanning;
    chain::TailGate toldGate, scanningGate;
    chain::SwitchFade toldFade, scanningFade;
    for (auto* reverb : {&told, &scanning})
    {
        reverb->prepare (test::processSpec (rate, blockSize));
        reverb->setRoomSize (0.3f);
    }
    for (auto* gate : {&toldGate, &scanningGate})
        gate->prepare ((int)(0.1 * rate));
    for (auto* fade : {&toldFade, &scanningFade})
        fade->prepare (rate);

    juce::AudioBuffer<float> in (2, blockSize), toldSend (2, blockSize), scanningSend (2, blockSize);
    int silentBlocks = 0, fadeOutBlocks = 0;
    for (int b = 0; b * blockSize + blockSize <= length; ++b)
    {
        for (int ch = 0; ch < 2; ++ch)
            in.copyFrom (ch, 0, voice.data() + b * blockSize, blockSize);
        // On for a while, off until the tail rests, then on and off again.
        const int ms = b * blockSize * 1000 / (int)rate;
        const bool on = ms < 150 || (ms >= 600 && ms < 700);
        const bool wasDry = toldFade.isDry();
        const bool silent = chain::feedSendFaded (toldFade, toldSend, in, on);
        chain::feedSendFaded (scanningFade, scanningSend, in, on);
        if (silent)
        {
            ++silentBlocks;
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ (toldSend.getMagnitude (ch, 0, blockSize), 0.0f) << b;
        }
        else if (!on && !wasDry && toldFade.isDry())
        {
            ++fadeOutBlocks;
        }
        toldGate.process (
            toldSend, [&] (juce::AudioBuffer<float>& s) { chain::processInPlace (told, s); }, [&] { told.clearTail(); },
            [&] (int n) { told.skipSilence (n); }, silent);
        scanningGate.process (
            scanningSend, [&] (juce::AudioBuffer<float>& s) { chain::processInPlace (scanning, s); },
            [&] { scanning.clearTail(); }, [&] (int n) { scanning.skipSilence (n); });
        ASSERT_EQ (toldGate.isResting(), scanningGate.isResting()) << b;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_TRUE (dsp::sameBits (toldSend.getSample (ch, i), scanningSend.getSample (ch, i)))
                    << "block " << b << " channel " << ch << " sample " << i;
    }
    EXPECT_GT (silentBlocks, 100);
    EXPECT_GE (fadeOutBlocks, 1);
}
