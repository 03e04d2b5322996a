#include <gtest/gtest.h>

#include "chain/AtmosphereStage.h"
#include "chain/SendBus.h"
#include "chain/StageTestSupport.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 480;

// An effect whose return is a steady 1 kHz tone of amplitude 0.25 whatever it is fed: it shows
// what the bus does after the effect, and that the effect keeps running after the send is off.
struct SteadyTail
{
    int calls = 0;
    double phase = 0.0;
    void process (juce::AudioBuffer<float>& send) noexcept
    {
        ++calls;
        for (int i = 0; i < send.getNumSamples(); ++i, phase += 2.0 * juce::MathConstants<double>::pi * 1000.0 / rate)
            for (int ch = 0; ch < 2; ++ch)
                send.setSample (ch, i, 0.25f * (float)std::sin (phase));
    }
    void clearTail() noexcept {}
    void skipSilence (int) noexcept {}
};

// An effect that passes the send as it is.
struct Through
{
    void process (juce::AudioBuffer<float>&) noexcept {}
    void clearTail() noexcept {}
    void skipSilence (int) noexcept {}
};
} // namespace

// The send meters: the input meter sees the fed voice (or silence while off), the output meter
// the return after the effect; the return is added at the amount, also after the send is off.
TEST (SendBus, MetersTheSendAndAddsTheReturnAtTheAmount)
{
    struct Row
    {
        bool on;
        float amount;
        float inDb;
    };
    for (const auto row :
         {Row{true, 100.0f, -6.02f}, Row{false, 100.0f, -100.0f}, Row{true, 0.0f, -6.02f}, Row{false, 40.0f, -100.0f}})
    {
        SendBus bus;
        bus.prepare (stage_test::processSpec (rate, blockSize), 0.1);
        SteadyTail effect;
        // Cuts wide open and no ducking.
        const SendBus::Settings settings{row.on, 0.0f, 1.0f, 0.0f, row.amount};
        const auto voice = test::toStereo (test::dc (blockSize, 0.5f));
        auto out = voice;
        // The first block is sent either way: a fresh effect has nothing to return until fed.
        for (int block = 0; block < 20; ++block)
        {
            out = voice;
            auto blockSettings = settings;
            blockSettings.on = settings.on || block == 0;
            bus.process (out, effect, blockSettings);
        }

        SCOPED_TRACE ("on " + std::to_string (row.on) + " amount " + std::to_string (row.amount));
        EXPECT_EQ (effect.calls, 20);
        EXPECT_NEAR (bus.getInputLevelDb(), row.inDb, 0.01f);
        EXPECT_NEAR (bus.getOutputLevelDb(), -12.04f, 0.2f);
        const float addedDb = test::levelAtDb (test::channel (out, 0), 1000.0, rate);
        if (row.amount == 0.0f)
            EXPECT_EQ (out.getSample (0, 100), 0.5f);
        else
            EXPECT_NEAR (addedDb, 20.0f * std::log10 (0.25f * row.amount / 100.0f), 0.2f);
    }
}
// Ducking pushes the return down while the voice sounds, and its meter shows the reduction.
TEST (SendBus, DuckingLowersTheReturnUnderALoudVoice)
{
    float outDb[2] = {};
    float meterDb[2] = {};
    for (int ducking = 0; ducking < 2; ++ducking)
    {
        SendBus bus;
        bus.prepare (stage_test::processSpec (rate, 512), 0.1);
        Through effect;
        auto voice = test::toStereo (test::sine (1000.0, rate, 512, 0.9f));
        for (int block = 0; block < 40; ++block)
        {
            auto copy = voice;
            bus.process (copy, effect, {true, 0.0f, 1.0f, ducking == 1 ? 100.0f : 0.0f, 0.0f});
        }
        outDb[ducking] = bus.getOutputLevelDb();
        meterDb[ducking] = bus.getDuckingDb();
    }
    EXPECT_NEAR (meterDb[0], 0.0f, 0.01f);
    EXPECT_LT (meterDb[1], -6.0f);
    EXPECT_LT (outDb[1], outDb[0] - 6.0f);
}

// The whole stage: the reverb send meter reads the voice, the delay send meter the voice plus
// the reverb return; switched off, both sends read silence while the reverb tail still rings out
// of the return.
TEST (AtmosphereStageAlone, SendsCarryTheVoiceAndTailsRingOutWhenOff)
{
    stage_test::Parameters parameters;
    for (const auto& [id, value] :
         std::initializer_list<std::pair<const char*, float>>{{"atmosphere_active", 1},
                                                              {"atmosphere_reverb_on", 1},
                                                              {"atmosphere_delay_on", 1},
                                                              {"atmosphere_reverb_amount", 100},
                                                              {"atmosphere_delay_amount", 0},
                                                              {"atmosphere_reverb_ducking", 0},
                                                              {"atmosphere_delay_ducking", 0}})
        parameters.set (id, value);
    AtmosphereStage stage (parameters.reader());
    stage.prepare (stage_test::processSpec (rate, 512));

    const auto tone = test::toStereo (test::sine (500.0, rate, 512, 0.5f));
    for (int block = 0; block < 20; ++block)
    {
        auto buffer = tone;
        stage.process (buffer);
    }
    EXPECT_NEAR (stage.getReverbBus().getInputLevelDb(), -6.02f, 0.05f);
    EXPECT_GT (stage.getReverbBus().getOutputLevelDb(), -40.0f);
    EXPECT_GT (stage.getDelayBus().getInputLevelDb(), stage.getReverbBus().getInputLevelDb());

    parameters.set ("atmosphere_active", 0.0f);
    juce::AudioBuffer<float> silence (2, 512);
    // The sends fade out over the first block after the switch.
    for (int block = 0; block < 2; ++block)
    {
        silence.clear();
        stage.process (silence);
    }
    EXPECT_EQ (stage.getReverbBus().getInputLevelDb(), -100.0f);
    EXPECT_EQ (stage.getDelayBus().getInputLevelDb(), -100.0f);
    EXPECT_GT (stage.getReverbBus().getOutputLevelDb(), -60.0f);
    EXPECT_GT (test::peakDb (test::channel (silence, 0)), -60.0f);
}

// The Atmosphere gain applies while the module is on and not while it is off.
TEST (AtmosphereStageAlone, GainOnlyWhileOn)
{
    for (const bool on : {true, false})
    {
        stage_test::Parameters parameters;
        parameters.set ("atmosphere_active", on ? 1.0f : 0.0f);
        parameters.set ("atmosphere_reverb_amount", 0.0f);
        parameters.set ("atmosphere_delay_amount", 0.0f);
        parameters.set ("atmosphere_gain_db", -12.0f);
        AtmosphereStage stage (parameters.reader());
        stage.prepare (stage_test::processSpec (rate, 512));
        auto buffer = test::toStereo (test::dc (512, 0.5f));
        stage.process (buffer);
        EXPECT_FLOAT_EQ (buffer.getSample (1, 200), on ? 0.5f * std::pow (10.0f, -12.0f / 20.0f) : 0.5f) << on;
    }
}
