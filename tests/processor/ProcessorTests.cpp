/*
 * Tests for the processor's fixed answers, accepted bus layouts, reported latency, state saving
 * and restoring, first-preset values on a new instance, and standalone detection. Each test runs
 * inside a fixture that holds a test::CleanUserFolder for its whole length. Latency expectations
 * are built from one measured oversampler latency plus fixed per-rate and per-mode terms. State
 * tests pair getStateInformation with setStateInformation on a second instance, then compare
 * parameters by id, by index or by raw audio-thread value.
 */
#include <gtest/gtest.h>

#include "presets/ModulePresets.h"
#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

#include <map>

namespace
{
struct ProcessorTest : ::testing::Test
{
    // Built before each test body and destroyed after it, so every test gets its own instance.
    test::CleanUserFolder clean;
};

// Builds a two-channel, one-stage half-band polyphase IIR oversampler and returns its integer
// latency. The sample rate plays no part, so one value serves every case below.
int oversamplerLatency (double rate)
{
    juce::dsp::Oversampling<float> os (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
    os.initProcessing (512);
    juce::ignoreUnused (rate);
    return static_cast<int> (os.getLatencyInSamples());
}
} // namespace

TEST_F (ProcessorTest, FixedAnswers)
{
    MivoraAudioProcessor p;
    EXPECT_EQ (p.getName(), "MIVORA");
    EXPECT_TRUE (p.acceptsMidi());
    EXPECT_FALSE (p.producesMidi());
    EXPECT_FALSE (p.isMidiEffect());
    // Twin Voice is on at the defaults, and its copies run on a little past the voice.
    EXPECT_GT (p.getTailLengthSeconds(), 0.0);
    // The bounds pin the tail to a short, nonzero length, so a tail left at zero or one running
    // for seconds both fail.
    EXPECT_LT (p.getTailLengthSeconds(), 0.1);
    EXPECT_TRUE (p.hasEditor());
    EXPECT_EQ (p.getNumPrograms(), 1);
    EXPECT_EQ (p.getCurrentProgram(), 0);
    // With one program, index 0 is the only name asked for, and it is empty.
    EXPECT_EQ (p.getProgramName (0), "");
    EXPECT_EQ (p.getTotalNumInputChannels(), 2);
    EXPECT_EQ (p.getTotalNumOutputChannels(), 2);
    EXPECT_EQ (p.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (p.getBus (false, 0)->getName(), "Output");
}

TEST_F (ProcessorTest, OnlyStereoInAndOutIsAccepted)
{
    MivoraAudioProcessor p;
    using Set = juce::AudioChannelSet;
    struct Case
    {
        Set in, out;
        bool ok;
    };
    // Only the first case may pass: stereo in, stereo out. Mono, disabled, surround or mismatched
    // widths must all be refused.
    const Case cases[] = {
        {Set::stereo(), Set::stereo(), true},
        {Set::mono(), Set::mono(), false},
        {Set::mono(), Set::stereo(), false},
        {Set::disabled(), Set::stereo(), false},
        {Set::create5point1(), Set::create5point1(), false},
        {Set::stereo(), Set::quadraphonic(), false},
    };
    for (const auto& c : cases)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (c.in);
        layout.outputBuses.add (c.out);
        // The streamed descriptions name the failing layout pair.
        EXPECT_EQ (p.checkBusesLayoutSupported (layout), c.ok)
            << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// Each expected value is os plus a noise-reduction term. For example, 48 kHz neural at quality 0
// gives os + 480, and quality 1 at 48 kHz adds 511, giving os + 991. The rows with controlOn false
// expect the same totals as their controlOn true counterparts.
TEST_F (ProcessorTest, ReportedLatencyPerModeGateModeAndRate)
{
    const int os = oversamplerLatency (44100.0);
    struct Case
    {
        double rate;
        bool neural;
        int quality;
        bool controlOn;
        int expected;
    };
    // The noise reduction's delay: one frame at 48 kHz; elsewhere also the resampler's and the
    // gathering of its input.
    const Case cases[] = {
        {44100.0, false, 0, true, os},        {44100.0, true, 0, true, os + 505},
        {48000.0, false, 0, true, os},        {48000.0, true, 0, true, os + 480},
        {48000.0, true, 0, false, os + 480},  {48000.0, false, 1, true, os + 511},
        {48000.0, true, 1, true, os + 991},   {96000.0, true, 1, true, os + 511 + 1054},
        {44100.0, true, 0, false, os + 505},  {22050.0, true, 0, true, os + 285},
        {192000.0, true, 0, true, os + 2076},
    };
    for (const auto& c : cases)
    {
        MivoraAudioProcessor p;
        // The pitch effects (the Pitcher, Motion's default Twin Voice) add their own delay.
        test::setParam (p, "pitcher_active", 0.0f);
        test::setParam (p, "motion_active", 0.0f);
        test::setParam (p, "control_gate_mode", c.neural ? 1.0f : 0.0f);
        test::setParam (p, "control_active", c.controlOn ? 1.0f : 0.0f);
        // Set before prepareToPlay, so the prepared latency already includes the Studio Mode term.
        p.setQualityMode (c.quality);
        p.prepareToPlay (c.rate, 512);
        EXPECT_EQ (p.getLatencySamples(), c.expected) << c.rate << " neural " << c.neural << " quality " << c.quality;
        p.setQualityMode (0);
    }
}

// setQualityMode alone must move the reported latency, by 511 samples at 44.1 kHz, without another
// prepareToPlay.
TEST_F (ProcessorTest, StudioModeSwitchChangesLatencyAtOnce)
{
    MivoraAudioProcessor p;
    p.prepareToPlay (44100.0, 256);
    const int base = p.getLatencySamples();
    p.setQualityMode (1);
    EXPECT_EQ (p.getLatencySamples(), base + 511);
    p.setQualityMode (0);
    EXPECT_EQ (p.getLatencySamples(), base);
}

TEST_F (ProcessorTest, GateModeChangeUpdatesLatencyAtTheNextBlock)
{
    MivoraAudioProcessor p;
    // Both pitch modules are turned off so the base holds only os, and the change below is exactly
    // the 480-sample term.
    test::setParam (p, "pitcher_active", 0.0f);
    test::setParam (p, "motion_active", 0.0f);
    p.prepareToPlay (48000.0, 256);
    const int base = p.getLatencySamples();
    test::setParam (p, "control_gate_mode", 1.0f);
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    // A silent block is needed before the change is reported; the parameter set alone does not
    // move the latency.
    p.processBlock (block, midi);
    // Told to the host from the message thread, shortly after the block.
    test::waitUntil ([&] { return p.getLatencySamples() == base + 480; });
    EXPECT_EQ (p.getLatencySamples(), base + 480);

    // Preparing at 44.1 kHz afterwards takes that rate's term; choosing the gate drops it.
    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.getLatencySamples(), base + 505);
    test::setParam (p, "control_gate_mode", 0.0f);
    p.prepareToPlay (44100.0, 256);
    EXPECT_EQ (p.getLatencySamples(), base);
}

TEST_F (ProcessorTest, StateRoundTripRestoresEveryParameter)
{
    MivoraAudioProcessor source;
    int i = 0;
    for (auto* param : source.getParameters())
    {
        // A spread of normalised values; steps and choices snap on their own.
        param->setValueNotifyingHost (std::fmod (0.137f * (float)++i, 1.0f));
    }

    juce::MemoryBlock state;
    source.getStateInformation (state);
    // More than nine bytes means the blob holds data beyond the four-byte tag checked next.
    ASSERT_GT (state.getSize(), 9u);
    EXPECT_EQ (std::memcmp (state.getData(), "VC2!", 4), 0);

    MivoraAudioProcessor target;
    // A new instance stays uninitialised until setStateInformation has run on it.
    EXPECT_FALSE (target.isStateInitialised());
    target.setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_TRUE (target.isStateInitialised());

    const auto* const* ids = allParameterIds();
    // Compared through raw atomics by id, so the check covers what the audio thread reads, not
    // just the normalised values.
    for (int k = 0; k < numParameters; ++k)
        EXPECT_FLOAT_EQ (target.getValueTreeState().getRawParameterValue (ids[k])->load(),
                         source.getValueTreeState().getRawParameterValue (ids[k])->load())
            << ids[k];
}

// A new instance holds the first entry of every module list before a host or an editor reads it,
// every other parameter at its default; a state saved from it and restored keeps those values.
TEST_F (ProcessorTest, AFreshInstanceHoldsTheFirstModulePresets)
{
    MivoraAudioProcessor fresh;
    std::map<juce::String, float> firstEntries;
    // Gathers each module's first preset entry into one map keyed by parameter id; a later module
    // would overwrite an id that an earlier one shares.
    for (int m = 0; m < numPresetModules; ++m)
        for (const auto& value : getModulePresets (static_cast<PresetModule> (m)).front().values)
            firstEntries[value.id] = value.value;
    // Across all modules the first entries name six distinct parameters.
    ASSERT_EQ (firstEntries.size(), 6u);

    for (auto* parameter : fresh.getParameters())
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameter);
        ASSERT_NE (ranged, nullptr);
        const auto id = ranged->getParameterID();
        // convertFrom0to1 gives the value in the parameter's own range, which is how the presets
        // store their values.
        const float natural = ranged->convertFrom0to1 (ranged->getValue());
        const auto entry = firstEntries.find (id);
        if (entry != firstEntries.end())
            EXPECT_NEAR (natural, entry->second, 1.0e-5f) << id;
        else
            EXPECT_FLOAT_EQ (ranged->getValue(), ranged->getDefaultValue()) << id;
        EXPECT_FLOAT_EQ (fresh.getValueTreeState().getRawParameterValue (id)->load(), natural)
            << id << ": the audio thread reads the same";
    }
    // Holding the presets at construction does not count as a restored state.
    EXPECT_FALSE (fresh.isStateInitialised());

    juce::MemoryBlock state;
    fresh.getStateInformation (state);
    MivoraAudioProcessor target;
    // The target is pushed away from the fresh values first, so matching afterwards proves the
    // restore overwrote them.
    test::setParam (target, "atmosphere_reverb_decay", 5.0f);
    test::setParam (target, "control_compressor_curve", 3.0f);
    target.setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_TRUE (target.isStateInitialised());
    for (auto* parameter : target.getParameters())
        EXPECT_FLOAT_EQ (parameter->getValue(), fresh.getParameters()[parameter->getParameterIndex()]->getValue())
            << parameter->getName (100);
}

TEST_F (ProcessorTest, BadStatesKeepDefaultsAndStillInitialise)
{
    MivoraAudioProcessor source;
    test::setParam (source, "atmosphere_bpm", 90.0f);
    juce::MemoryBlock good;
    source.getStateInformation (good);

    juce::Random rng (42);
    std::vector<juce::MemoryBlock> blobs;
    blobs.emplace_back();                                    // empty
    blobs.emplace_back (good.getData(), 4);                  // magic only
    // Half of a valid blob: the tag is intact but the content is cut short.
    blobs.emplace_back (good.getData(), good.getSize() / 2); // truncated
    {
        juce::MemoryBlock foreign;
        // A well-formed XML state whose root is not the processor's.
        juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("SOMETHING_ELSE"), foreign);
        blobs.push_back (foreign);
    }
    {
        juce::MemoryBlock random (4096);
        for (size_t k = 0; k < random.getSize(); ++k)
            random[k] = (char)rng.nextInt (256);
        blobs.push_back (random);
    }
    {
        juce::MemoryBlock wrongLength (good);
        // Sets the high bit of byte 7, which makes the stored length negative.
        wrongLength[7] = (char)0x80; // negative length
        blobs.push_back (wrongLength);
    }

    for (size_t k = 0; k < blobs.size(); ++k)
    {
        MivoraAudioProcessor target;
        target.setStateInformation (blobs[k].getData(), (int)blobs[k].getSize());
        EXPECT_TRUE (target.isStateInitialised()) << k;
        // 120 rather than the source's 90, so no blob, not even the truncated half of a good one,
        // restores anything. Every blob must still mark the state initialised.
        EXPECT_FLOAT_EQ (target.getValueTreeState().getRawParameterValue ("atmosphere_bpm")->load(), 120.0f) << k;
    }

    MivoraAudioProcessor target;
    // A null pointer with size zero is handled like the other bad blobs.
    target.setStateInformation (nullptr, 0);
    EXPECT_TRUE (target.isStateInitialised());
}

TEST_F (ProcessorTest, ParametersMissingFromAStateGoToDefaults)
{
    MivoraAudioProcessor p;
    test::setParam (p, "atmosphere_bpm", 90.0f);
    test::setParam (p, "pitcher_key", 5.0f);

    // Plain XML with no tag prefix, listing only pitcher_key.
    juce::XmlElement root ("PARAMETERS");
    auto* entry = root.createNewChildElement ("PARAM");
    entry->setAttribute ("id", "pitcher_key");
    entry->setAttribute ("value", 7.0);
    juce::MemoryBlock state;
    juce::AudioProcessor::copyXmlToBinary (root, state);
    p.setStateInformation (state.getData(), (int)state.getSize());

    EXPECT_FLOAT_EQ (p.getValueTreeState().getRawParameterValue ("pitcher_key")->load(), 7.0f);
    // A parameter absent from the state returns to its default, 120, rather than keeping the 90
    // set before.
    EXPECT_FLOAT_EQ (p.getValueTreeState().getRawParameterValue ("atmosphere_bpm")->load(), 120.0f);
}

TEST_F (ProcessorTest, StandaloneIsDetectedFromTheWrapperType)
{
    {
        MivoraAudioProcessor plugin;
        EXPECT_FALSE (plugin.isStandalone());
    }
    // createProcessor(true) gives an instance that reports standalone.
    auto standalone = test::createProcessor (true);
    EXPECT_TRUE (standalone->isStandalone());
    // An instance made after the standalone one is not standalone, so the flag is not carried over
    // to later instances.
    MivoraAudioProcessor next;
    EXPECT_FALSE (next.isStandalone());
}
