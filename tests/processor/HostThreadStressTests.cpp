#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

#include <atomic>
#include <thread>

// A host that prepares, resets, releases and restores from a thread of its own while the
// message thread runs the processor's timers and an editor comes and goes: nothing may be torn
// (the sanitizer builds run this too).

class HostThreadStress : public ::testing::TestWithParam<int>
{
};

TEST_P (HostThreadStress, PreparesAndRestoresFromAHostThreadWhileTimersRun)
{
    test::CleanUserFolder clean;
    auto p = test::createProcessor (false);
    p->setQualityMode (GetParam());
    test::setParam (*p, "character_active", 1.0f);
    test::setParam (*p, "atmosphere_reverb_amount", 40.0f);

    juce::MemoryBlock savedState;
    p->getStateInformation (savedState);

    std::atomic<bool> done{false};
    std::atomic<int> rounds{0};
    std::atomic<bool> finite{true};

    std::thread host (
        [&]
        {
            constexpr double rates[] = {44100.0, 48000.0, 96000.0, 22050.0, 88200.0};
            constexpr int blocks[] = {512, 64, 1024, 17, 256};
            juce::Random rng (39);
            auto& params = p->getParameters();
            auto* cut = p->getValueTreeState().getParameter ("character_low_cut");

            for (int round = 0; round < 24; ++round)
            {
                const double rate = rates[round % 5];
                const int block = blocks[(round / 5 + round) % 5];
                p->prepareToPlay (rate, block);

                auto input = test::toStereo (test::harmonicTone (220.0, rate, block, 0.5f));
                juce::MidiBuffer midi;
                for (int b = 0; b < 6; ++b)
                {
                    // A host's automation, and the Character cut that has the Studio filter designed again.
                    params[rng.nextInt (params.size())]->setValueNotifyingHost (rng.nextFloat());
                    cut->setValueNotifyingHost (rng.nextFloat());
                    juce::AudioBuffer<float> buffer (input);
                    p->processBlock (buffer, midi);
                    if (!test::allFinite (buffer))
                        finite = false;
                }

                if (round % 3 == 0)
                    p->reset();
                if (round % 4 == 1)
                {
                    juce::MemoryBlock state;
                    p->getStateInformation (state);
                    p->setStateInformation (savedState.getData(), (int)savedState.getSize());
                }
                if (round % 5 == 2)
                    p->releaseResources();
                ++rounds;
            }
            p->releaseResources();
            done = true;
        });

    // The message thread: the processor's and the modules' timers, an editor opened and closed.
    while (!done.load())
    {
        {
            std::unique_ptr<juce::AudioProcessorEditor> editor (p->createEditor());
            test::runMessageLoop (40);
        }
        test::runMessageLoop (10);
    }
    host.join();
    test::runMessageLoop (150);

    EXPECT_EQ (rounds.load(), 24);
    EXPECT_TRUE (finite.load());
}

INSTANTIATE_TEST_SUITE_P (QualityModes, HostThreadStress, ::testing::Values (0, 1),
                          [] (const auto& row) { return row.param == 1 ? "Studio" : "Standard"; });
