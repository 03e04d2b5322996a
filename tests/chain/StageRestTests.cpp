#include <gtest/gtest.h>

#include "chain/ControlStage.h"
#include "chain/ModuleCall.h"
#include "chain/SendBus.h"
#include "chain/StageEffectsStage.h"
#include "chain/StageTestSupport.h"
#include "dsp/blocks/ExactShortcuts.h"
#include "dsp/space/ModulatedReverb.h"
#include "dsp/space/StereoDelay.h"
#include "support/RecordedSpeech.h"
#include "support/TestSupport.h"

#include <functional>
#include <vector>

namespace
{
constexpr double rate = 48000.0;
constexpr int maxBlock = 4096;
// Block sizes that take turns, so moves and switches land anywhere in a block.
const std::vector<int> blockSizes = {64, 37, 128, 5};
// A host's extremes among ordinary blocks: a sample at a time, and long blocks.
const std::vector<int> hostExtremes = {1, 4096, 64, 1, 1, 37};

// The voice both stages hear: a tone with breath, or recorded speech (repeated to the length),
// the two sides apart by the breath.
std::pair<std::vector<float>, std::vector<float>> voiceOf (int length, bool speech, int seed)
{
    auto voice = test::harmonicTone (180.0, rate, length, 0.4f);
    if (speech)
    {
        const auto words = test::recordedSpeech (rate, 1.0, 4);
        EXPECT_FALSE (words.empty()) << "the voice recordings of alsa-utils are missing";
        for (size_t i = 0; i < voice.size() && !words.empty(); ++i)
            voice[i] = words[i % words.size()];
    }
    const auto breath = test::noise (length, 0.05f, seed);
    std::vector<float> left (voice), right (voice);
    for (size_t i = 0; i < voice.size(); ++i)
    {
        left[i] += breath[i];
        right[i] -= breath[i];
    }
    return {left, right};
}

struct Move
{
    double seconds;
    const char* id;
    float value;
};

// Runs a stage that may rest and one that takes the full path at every block over the same voice
// and the same moves; they must give the same samples and report the same delay at every block.
// Returns how many blocks the resting stage skipped.
template <typename Stage = StageEffectsStage>
int runBoth (const std::vector<Move>& moves, double seconds, const std::function<void (int)>& atBlock = {},
             const std::vector<int>& sizes = blockSizes, bool onSpeech = false)
{
    stage_test::Parameters parameters;
    Stage resting (parameters.reader()), full (parameters.reader());
    for (auto* stage : {&resting, &full})
        stage->prepare (stage_test::processSpec (rate, maxBlock));
    full.setRestAllowed (false);

    const int length = static_cast<int> (seconds * rate);
    const auto [left, right] = voiceOf (length, onSpeech, 3);
    juce::AudioBuffer<float> a (2, maxBlock), b (2, maxBlock);
    size_t nextMove = 0;
    int restedBlocks = 0, block = 0;
    for (int start = 0; start < length; ++block)
    {
        const int n = std::min (sizes[(size_t)block % sizes.size()], length - start);
        for (; nextMove < moves.size() && moves[nextMove].seconds * rate <= start; ++nextMove)
            parameters.set (moves[nextMove].id, moves[nextMove].value);
        juce::AudioBuffer<float> viewA (a.getArrayOfWritePointers(), 2, 0, n), viewB (b.getArrayOfWritePointers(), 2, 0, n);
        for (int i = 0; i < n; ++i)
        {
            const auto k = static_cast<size_t> (start + i);
            for (auto* view : {&viewA, &viewB})
            {
                view->setSample (0, i, left[k]);
                view->setSample (1, i, right[k]);
            }
        }
        resting.process (viewA);
        full.process (viewB);
        EXPECT_FALSE (full.restedLastBlock());
        restedBlocks += resting.restedLastBlock() ? 1 : 0;
        if (atBlock)
            atBlock (resting.restedLastBlock() ? start : -1);
        EXPECT_EQ (resting.getLatencySamples(), full.getLatencySamples()) << "at " << start;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < n; ++i)
                if (!dsp::sameBits (viewA.getSample (ch, i), viewB.getSample (ch, i)))
                {
                    ADD_FAILURE() << "channel " << ch << " sample " << start + i;
                    return restedBlocks;
                }
        start += n;
    }
    return restedBlocks;
}
} // namespace

// While every effect is off and at rest the stage skips to what runs on through silence. Amounts
// moved meanwhile, and each effect switched on afterwards (a filter, a shifter with its warm-up,
// the reverbs with their sends and tails), must sound exactly as if no block had been skipped.
TEST (ExactShortcuts, StageEffectsAtRestSoundAsProcessedInFull)
{
    const std::vector<Move> moves = {
        {0.0, "stage_super_reverb_amount", 50.0f},
        {0.0, "stage_spooky_amount", 60.0f},
        // Moved while off and resting: the shares glide over silence, the rest is taken on switching on.
        {0.2, "stage_super_reverb_amount", 80.0f},
        {0.2, "stage_spooky_amount", 30.0f},
        {0.2, "stage_megaphone_amount", 20.0f},
        {0.2, "stage_chipmunk_amount", 90.0f},
        {0.2, "stage_pitch_stereo_amount", 55.0f},
        {0.3, "stage_megaphone_on", 1.0f},
        {0.5, "stage_megaphone_on", 0.0f},
        {0.6, "stage_pitch_stereo_on", 1.0f},
        {0.8, "stage_pitch_stereo_on", 0.0f},
        {0.9, "stage_chipmunk_on", 1.0f},
        {1.1, "stage_chipmunk_on", 0.0f},
        {1.15, "stage_chipmunk_amount", 10.0f},
        {1.3, "stage_spooky_on", 1.0f},
        {1.5, "stage_spooky_on", 0.0f},
        {1.55, "stage_spooky_amount", 90.0f},
        {1.6, "stage_super_reverb_on", 1.0f},
        {1.8, "stage_super_reverb_on", 0.0f},
    };
        // Rest must come back after each effect that leaves no tail is switched off.
    int restedAfterMegaphone = 0, restedAfterChipmunk = 0;
    const int rested = runBoth (moves, 2.2,
                                [&] (int restedAt)
                                {
                                    restedAfterMegaphone += restedAt > 0.55 * rate && restedAt < 0.6 * rate;
                                    restedAfterChipmunk += restedAt > 1.2 * rate && restedAt < 1.3 * rate;
                                });
    EXPECT_GT (rested, 200);
    EXPECT_GT (restedAfterMegaphone, 5);
    EXPECT_GT (restedAfterChipmunk, 5);

    // On recorded speech, with blocks of one sample and of 4096 among ordinary ones.
    EXPECT_GT (runBoth (moves, 2.2, {}, hostExtremes, true), 10);
}

// With both shares at 0 from the start the stage rests from its very first block, before any
// switch has been set: an effect switched on later must still fade in from the dry voice rather
// than start as if it had been on since the stage was prepared.
TEST (ExactShortcuts, StageEffectsRestingFromTheFirstBlockStillFadeIn)
{
    for (const char* effect : {"stage_megaphone_on", "stage_chipmunk_on", "stage_spooky_on"})
    {
        SCOPED_TRACE (effect);
        const std::vector<Move> moves = {{0.0, "stage_super_reverb_amount", 0.0f},
                                         {0.0, "stage_spooky_amount", 0.0f},
                                         {0.1, effect, 1.0f}};
        EXPECT_GT (runBoth (moves, 0.3), 20);
    }
}

// Control off, on the gate and at rest only feeds its bypass line. Every knob moved meanwhile
// (a macro moved and moved back, a curve, the de-esser's band and listen) and the stage switched on
// again must sound exactly as the stage that ran in full; so must a change to noise reduction
// and back while off, which delays the voice and so cannot rest.
TEST (ExactShortcuts, ControlAtRestSoundsAsProcessedInFull)
{
    const std::vector<Move> moves = {
        {0.0, "control_active", 1.0f},
        {0.0, "control_gate_amount", 60.0f},
        {0.0, "control_compressor_macro", 70.0f},
        {0.0, "control_deesser_amount", 50.0f},
        {0.2, "control_active", 0.0f},
        {0.3, "control_compressor_macro", 20.0f},
        {0.35, "control_compressor_macro", 70.0f},
        {0.4, "control_compressor_curve", 4.0f},
        {0.4, "control_color_amount", 80.0f},
        {0.45, "control_deesser_freq", 9000.0f},
        {0.45, "control_deesser_listen", 1.0f},
        {0.5, "control_deesser_listen", 0.0f},
        {0.5, "control_gate_amount", 20.0f},
        {0.6, "control_active", 1.0f},
        {0.8, "control_active", 0.0f},
        {0.85, "control_compressor_macro", 40.0f},
        {0.9, "control_gate_mode", 1.0f},
        {1.1, "control_gate_mode", 0.0f},
        {1.3, "control_active", 1.0f},
    };
    int restedBeforeOn = 0, restedAfterMode = 0;
    const int rested = runBoth<ControlStage> (moves, 1.5,
                                              [&] (int restedAt)
                                              {
                                                  restedBeforeOn += restedAt > 0.25 * rate && restedAt < 0.6 * rate;
                                                  restedAfterMode += restedAt > 1.15 * rate && restedAt < 1.3 * rate;
                                              });
    EXPECT_GT (rested, 100);
    EXPECT_GT (restedBeforeOn, 100);
    EXPECT_GT (restedAfterMode, 20);

    // On recorded speech, with blocks of one sample and of 4096 among ordinary ones.
    EXPECT_GT (runBoth<ControlStage> (moves, 1.5, {}, hostExtremes, true), 20);
}

// A send that is off, faded out, its effect resting and without ducking skips to what such a
// block leaves behind. Knobs moved meanwhile (amount, cuts, ducking) and the send switched on
// again must sound exactly as the bus that ran every block in full, for a reverb and a delay.
TEST (ExactShortcuts, SendBusAtRestSoundsAsProcessedInFull)
{
    struct Step
    {
        double seconds;
        SendBus::Settings settings;
    };
    // on, low cut, high cut, ducking, amount.
    const std::vector<Step> steps = {
        {0.0, {false, 0.0f, 1.0f, 0.0f, 40.0f}},
        {0.1, {false, 0.3f, 0.7f, 0.0f, 80.0f}}, // moved at rest
        {0.2, {true, 0.3f, 0.7f, 0.0f, 80.0f}},
        {0.3, {false, 0.3f, 0.7f, 0.0f, 80.0f}}, // its tail rings out, then the bus rests
        {3.0, {false, 0.1f, 0.9f, 0.0f, 20.0f}}, // moved at rest
        {3.1, {false, 0.1f, 0.9f, 50.0f, 20.0f}}, // ducking follows the voice: no rest
        {3.2, {false, 0.1f, 0.9f, 0.0f, 20.0f}},
        {3.3, {true, 0.1f, 0.9f, 0.0f, 20.0f}},
    };
    const int length = static_cast<int> (3.5 * rate);

    const auto run = [&] (auto& resting, auto& full, const std::vector<int>& sizes, bool onSpeech)
    {
        const auto [left, right] = voiceOf (length, onSpeech, 5);
        SendBus restingBus, fullBus;
        for (auto* bus : {&restingBus, &fullBus})
            bus->prepare (stage_test::processSpec (rate, maxBlock), 0.1);
        fullBus.setRestAllowed (false);
        chain::InPlace<std::remove_reference_t<decltype (resting)>> restingEffect{resting}, fullEffect{full};
        juce::AudioBuffer<float> a (2, maxBlock), b (2, maxBlock);
        size_t step = 0;
        int restedBlocks = 0, restedAfterTail = 0;
        for (int start = 0, block = 0; start < length; ++block)
        {
            const int n = std::min (sizes[(size_t)block % sizes.size()], length - start);
            while (step + 1 < steps.size() && steps[step + 1].seconds * rate <= start)
                ++step;
            juce::AudioBuffer<float> viewA (a.getArrayOfWritePointers(), 2, 0, n),
                viewB (b.getArrayOfWritePointers(), 2, 0, n);
            for (int i = 0; i < n; ++i)
            {
                const auto k = static_cast<size_t> (start + i);
                for (auto* view : {&viewA, &viewB})
                {
                    view->setSample (0, i, left[k]);
                    view->setSample (1, i, right[k]);
                }
            }
            restingBus.process (viewA, restingEffect, steps[step].settings);
            fullBus.process (viewB, fullEffect, steps[step].settings);
            restedBlocks += restingBus.restedLastBlock() ? 1 : 0;
            restedAfterTail += restingBus.restedLastBlock() && start > 2.9 * rate ? 1 : 0;
            ASSERT_EQ (restingBus.getInputLevelDb(), fullBus.getInputLevelDb()) << start;
            ASSERT_EQ (restingBus.getOutputLevelDb(), fullBus.getOutputLevelDb()) << start;
            ASSERT_EQ (restingBus.getDuckingDb(), fullBus.getDuckingDb()) << start;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < n; ++i)
                    ASSERT_TRUE (dsp::sameBits (viewA.getSample (ch, i), viewB.getSample (ch, i)))
                        << "channel " << ch << " sample " << start + i;
            start += n;
        }
        // Long blocks make fewer of them: the counts are held for the ordinary sizes.
        if (!onSpeech)
        {
            EXPECT_GT (restedBlocks, 200);
            EXPECT_GT (restedAfterTail, 50);
        }
        else
        {
            EXPECT_GT (restedAfterTail, 0);
        }
    };

    for (const auto& [sizes, onSpeech] : {std::pair{&blockSizes, false}, std::pair{&hostExtremes, true}})
    {
        SCOPED_TRACE (onSpeech ? "recorded speech, blocks of 1 and 4096 among others" : "tone");
        {
            SCOPED_TRACE ("reverb");
            ModulatedReverb resting, full;
            for (auto* reverb : {&resting, &full})
            {
                reverb->prepare (stage_test::processSpec (rate, maxBlock));
                reverb->setRoomSize (0.3f);
            }
            run (resting, full, *sizes, onSpeech);
        }
        {
            SCOPED_TRACE ("delay");
            StereoDelay resting, full;
            for (auto* delay : {&resting, &full})
            {
                delay->prepare (stage_test::processSpec (rate, maxBlock));
                delay->setDelayMs (120.0f);
            }
            run (resting, full, *sizes, onSpeech);
        }
    }
}
