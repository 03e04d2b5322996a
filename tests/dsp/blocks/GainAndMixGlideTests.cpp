#include <gtest/gtest.h>

#include "chain/StageTestSupport.h"
#include "chain/TextureStage.h"
#include "dsp/instrument/InstrumentChain.h"
#include "dsp/instrument/InstrumentPreamp.h"
#include "dsp/pitch/PitchStereo.h"
#include "dsp/texture/PowerDrive.h"
#include "dsp/filters/VoiceFilter.h"
#include "support/ModuleContract.h"
#include "support/TestSupport.h"

#include <functional>
#include <memory>

namespace
{
constexpr double rate = 48000.0;
constexpr int rampSamples = 960; // 20 ms

// Runs one block through a module at a setting (the module lives inside the closure).
using Runner = std::function<void (juce::AudioBuffer<float>&, float)>;

Runner driveMix()
{
    auto drive = std::make_shared<PowerDrive>();
    drive->prepare (test::processSpec (rate));
    drive->setType (2);
    return [drive] (auto& buffer, float mix)
    {
        drive->setMix (mix);
        test::process (*drive, buffer);
    };
}

Runner telephoneMix()
{
    auto filter = std::make_shared<VoiceFilter>();
    filter->prepare (test::processSpec (rate));
    filter->loadTelephonePreset();
    filter->setEnabled (true);
    return [filter] (auto& buffer, float mix)
    {
        filter->setMix (mix);
        test::process (*filter, buffer);
    };
}

Runner powerGain()
{
    struct Power
    {
        stage_test::Parameters parameters;
        TextureStage stage{parameters.reader()};
    };
    auto power = std::make_shared<Power>();
    power->stage.prepare (stage_test::processSpec (rate, 4096));
    return [power] (auto& buffer, float gainDb) {
        power->stage.process (buffer, TextureStage::Settings{true, 0, 0.0f, 50.0f, gainDb});
    };
}

Runner preampLevel()
{
    auto preamp = std::make_shared<InstrumentPreamp>();
    preamp->prepare (test::processSpec (rate));
    return [preamp] (auto& buffer, float levelDb)
    {
        preamp->setLevelDb (levelDb);
        test::process (*preamp, buffer);
    };
}

Runner instrumentVolume()
{
    auto chain = std::make_shared<InstrumentChain>();
    chain->setEnabled (true);
    chain->prepare (test::processSpec (rate, 4096));
    return [chain] (auto& buffer, float volumeDb)
    {
        chain->setVolumeDb (volumeDb);
        juce::AudioBuffer<float> instrument (buffer);
        juce::AudioBuffer<float> voice (2, buffer.getNumSamples());
        voice.clear();
        buffer.clear();
        juce::dsp::AudioBlock<float> instrumentBlock (instrument);
        chain->process (juce::dsp::ProcessContextReplacing<float> (instrumentBlock),
                        juce::dsp::AudioBlock<const float> (voice), juce::dsp::AudioBlock<float> (buffer));
    };
}
} // namespace

// A gain or mix moved between blocks glides over 20 ms instead of stepping at the block edge:
// the first sample after the move still sounds the old setting, the ramp is halfway at 10 ms,
// and from 20 ms on the new setting holds. The first setting after prepare is taken at once.
TEST (GainAndMixGlide, MovesBetweenBlocksRampOverTwentyMilliseconds)
{
    struct Row
    {
        const char* name;
        std::function<Runner()> make;
        float from, to;
    };
    const Row rows[] = {
        {"drive mix", driveMix, 0.0f, 100.0f},
        {"telephone mix", telephoneMix, 100.0f, 0.0f},
        {"Texture gain", powerGain, 0.0f, -12.0f},
        {"preamp level", preampLevel, 0.0f, -12.0f},
        {"instrument volume", instrumentVolume, -6.0f, 6.0f},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // A steady DC input: the wet paths of the filters settle to silence, the others to a level.
        auto steady = [] { return test::toStereo (test::dc (2000, 0.5f)); };

        auto before = steady(), moved = steady(), fresh = steady();
        auto module = row.make();
        module (before, row.from);
        const float fromLevel = before.getSample (0, before.getNumSamples() - 1);
        EXPECT_NEAR (before.getSample (0, 0), fromLevel, 0.02f) << "the first setting is taken at once";

        auto reference = row.make();
        reference (fresh, row.to);
        const float toLevel = fresh.getSample (0, fresh.getNumSamples() - 1);
        ASSERT_GT (std::abs (toLevel - fromLevel), 0.1f);

        module (moved, row.to);
        const float span = toLevel - fromLevel;
        EXPECT_NEAR (moved.getSample (0, 0), fromLevel, 0.01f * std::abs (span)) << "no step at the block edge";
        EXPECT_NEAR (moved.getSample (0, rampSamples / 2), fromLevel + 0.5f * span, 0.05f * std::abs (span));
        EXPECT_NEAR (moved.getSample (0, rampSamples + 10), toLevel, 1.0e-4f);
        EXPECT_NEAR (moved.getSample (1, rampSamples / 2), moved.getSample (0, rampSamples / 2), 1.0e-6f)
            << "both channels ride the same ramp";
    }
}
