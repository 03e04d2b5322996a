/*
 * Stress-tests the processor the way a strict plug-in validator does, for both kinds of processor
 * createProcessor makes. One test prepares the same processor at every common rate from 22,050 to
 * 192,000 Hz and at block sizes from 1 to 8192, with several effects switched on, and checks each
 * pass for heap allocations in processBlock, non-finite samples and peaks above full scale. The
 * other runs processBlock on its own thread while the test thread sets random parameters and
 * round-trips the state. The two threads share only the atomics that carry the stop request, the
 * allocation count and the finite flag.
 */
#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/RealtimeGuard.h"
#include "support/TestSupport.h"

#include <atomic>
#include <thread>

// What a strict third-party plug-in validator does to a plug-in, done here ourselves.

TEST (ValidatorStress, EveryRateAndBlockSizeStaysFiniteWithoutAllocating)
{
    test::CleanUserFolder clean;
    // The whole sweep runs once for each value createProcessor takes.
    for (bool standalone : {false, true})
    {
        auto p = test::createProcessor (standalone);
        // These switches and both Atmosphere amounts are set before the sweep, so their processing
        // is part of every block checked.
        for (const auto* id : {"stage_chipmunk_on", "stage_spooky_on", "stage_super_reverb_on", "instrument_on"})
            test::setParam (*p, id, 1.0f);
        test::setParam (*p, "atmosphere_reverb_amount", 50.0f);
        test::setParam (*p, "atmosphere_delay_amount", 50.0f);

        for (double rate : {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0})
        {
            for (int block : {1, 17, 64, 480, 1024, 8192})
            {
                // Each combination is prepared on the same processor, with no release in between.
                p->prepareToPlay (rate, block);
                // At least three blocks and at least 50 ms: block 1 at 22,050 Hz gives max (3,
                // 1102) = 1102 samples, and block 8192 gives max (24576, 1102) = 24576.
                const int length = std::max (block * 3, (int)(rate * 0.05));
                auto input = test::toStereo (test::harmonicTone (300.0, rate, length, 0.7f));
                juce::AudioBuffer<float> out (input);
                juce::MidiBuffer midi;
                long allocations = 0;
                // The last chunk may be short: 1102 samples in blocks of 17 are 64 full blocks
                // (1088) and a final 14.
                for (int pos = 0; pos < length; pos += block)
                {
                    const int n = std::min (block, length - pos);
                    // The view refers to `out`'s samples from `pos` on, so processing happens in
                    // place, and the next chunk continues where this one stopped.
                    juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), 2, pos, n);
                    // The guard is made after the view, so it counts only what processBlock does.
                    RealtimeGuard guard;
                    p->processBlock (view, midi);
                    allocations += guard.allocations();
                }
                EXPECT_EQ (allocations, 0) << rate << " Hz, block " << block;
                ASSERT_TRUE (test::allFinite (out)) << rate << " Hz, block " << block << " standalone " << standalone;
                // The peak of both channels over the whole render must not pass full scale.
                EXPECT_LE (out.getMagnitude (0, length), 1.0f);
            }
        }
        p->releaseResources();
    }
}

TEST (ValidatorStress, RandomParametersAndStateCallsWhileAudioRuns)
{
    test::CleanUserFolder clean;
    auto p = test::createProcessor (true);
    p->prepareToPlay (48000.0, 256);

    std::atomic<bool> stop{false};
    std::atomic<long> allocations{0};
    std::atomic<bool> finite{true};

    // The block buffer and its input are made before the loop, so only the loop's body runs under
    // each guard.
    std::thread audio (
        [&]
        {
            auto input = test::toStereo (test::noise (256, 0.5f, 3));
            juce::AudioBuffer<float> block (2, 256);
            juce::MidiBuffer midi;
            while (!stop.load())
            {
                // Each block starts again from the same noise rather than from the last output;
                // with avoidReallocating true, copying a buffer of the same size reuses its
                // memory.
                block.makeCopyOf (input, true);
                RealtimeGuard guard;
                p->processBlock (block, midi);
                allocations += guard.allocations();
                // The flag is only ever cleared, so one bad block fails the test.
                if (!test::allFinite (block))
                    finite = false;
            }
        });

    // The fixed seed repeats the same parameter sequence on every run.
    juce::Random rng (1234);
    auto& params = p->getParameters();
    // 400 rounds of 10 changes make 4000 parameter changes; the state round trip runs at rounds 0,
    // 25, …, 375, 16 times in all, while audio keeps running.
    for (int round = 0; round < 400; ++round)
    {
        for (int k = 0; k < 10; ++k)
            params[rng.nextInt (params.size())]->setValueNotifyingHost (rng.nextFloat());

        if (round % 25 == 0)
        {
            juce::MemoryBlock state;
            p->getStateInformation (state);
            p->setStateInformation (state.getData(), (int)state.getSize());
        }
        juce::Thread::sleep (1);
    }
    // The audio thread is stopped and joined before the counters are read, so nothing still writes
    // to them.
    stop = true;
    audio.join();

    EXPECT_EQ (allocations.load(), 0);
    EXPECT_TRUE (finite.load());
}
