#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/RecordedSpeech.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
struct BypassTest : ::testing::Test
{
    test::CleanUserFolder clean;
};

// How the host bypasses: through the bypass parameter, or by calling processBlockBypassed.
enum class Way
{
    parameter,
    hostCall
};

// Renders mono input (on both channels) in blocks, bypassed over [bypassFrom, bypassTo); returns
// channel 0.
std::vector<float> renderBypassed (MivoraAudioProcessor& p, const std::vector<float>& input, int block, Way way,
                                   int bypassFrom, int bypassTo)
{
    auto buffer = test::toStereo (input);
    auto* bypass = p.getBypassParameter();
    juce::MidiBuffer midi;
    for (int pos = 0; pos < buffer.getNumSamples(); pos += block)
    {
        const int n = std::min (block, buffer.getNumSamples() - pos);
        const bool bypassed = pos >= bypassFrom && pos < bypassTo;
        juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, pos, n);
        midi.clear();
        if (way == Way::hostCall)
        {
            if (bypassed)
                p.processBlockBypassed (piece, midi);
            else
                p.processBlock (piece, midi);
        }
        else
        {
            bypass->setValueNotifyingHost (bypassed ? 1.0f : 0.0f);
            p.processBlock (piece, midi);
        }
    }
    return test::channel (buffer, 0);
}

float largestStep (const std::vector<float>& x, int start, int length)
{
    float largest = 0.0f;
    for (int i = std::max (1, start); i < std::min ((int)x.size(), start + length); ++i)
        largest = std::max (largest, std::abs (x[(size_t)i] - x[(size_t)i - 1]));
    return largest;
}
} // namespace

// The host sees the bypass as the processor's own parameter, after the table's 94, off by default.
TEST_F (BypassTest, BypassIsTheProcessorsOwnParameter)
{
    MivoraAudioProcessor p;
    auto* bypass = p.getBypassParameter();
    ASSERT_NE (bypass, nullptr);
    EXPECT_EQ (p.getParameters().indexOf (bypass), numParameters);
    EXPECT_EQ (bypass->getName (100), "Bypass");
    EXPECT_TRUE (bypass->isBoolean());
    EXPECT_EQ (bypass->getDefaultValue(), 0.0f);
    EXPECT_EQ (bypass->getValue(), 0.0f);
}

// Bypassed from the start, the output is the input delayed by exactly the reported latency, which
// bypass does not change, whichever way the host bypasses, at any rate and block size.
TEST_F (BypassTest, BypassedOutputIsTheInputAtTheReportedLatency)
{
    struct Row
    {
        double rate;
        int block;
        Way way;
    };
    const Row rows[] = {{48000.0, 512, Way::parameter}, {48000.0, 512, Way::hostCall}, {44100.0, 64, Way::parameter},
                        {96000.0, 1024, Way::hostCall}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.rate) + " Hz, block " + juce::String (row.block) +
                      (row.way == Way::parameter ? ", parameter" : ", host call"));
        MivoraAudioProcessor reference;
        reference.prepareToPlay (row.rate, row.block);
        const int latency = reference.getLatencySamples();
        ASSERT_GT (latency, 0);

        MivoraAudioProcessor p;
        if (row.way == Way::parameter)
            p.getBypassParameter()->setValueNotifyingHost (1.0f);
        p.prepareToPlay (row.rate, row.block);
        EXPECT_EQ (p.getLatencySamples(), latency);

        const auto speech = test::recordedSpeech (row.rate);
        ASSERT_FALSE (speech.empty()) << "the voice recordings of alsa-utils are missing";
        const auto out = renderBypassed (p, speech, row.block, row.way, 0, (int)speech.size());
        EXPECT_EQ (p.getLatencySamples(), latency);

        float worst = 0.0f;
        for (size_t i = 0; i < out.size(); ++i)
            worst = std::max (worst, std::abs (out[i] - (i >= (size_t)latency ? speech[i - (size_t)latency] : 0.0f)));
        EXPECT_EQ (worst, 0.0f);
    }
}

struct BypassSwitchTest : ::testing::TestWithParam<double>
{
    test::CleanUserFolder clean;
};

// Switching bypass on and back off in the middle of recorded speech (and of a low tone), with the
// whole default chain, at the usual rates: while bypassed the output is the input at the reported
// latency; around each switch the waveform neither jumps (no sample step beyond the larger of the
// two steady outputs' steps there) nor gains energy above 6 kHz that neither steady output has;
// and wherever both steady outputs sound, the voice never drops out when the processed sound
// comes back.
TEST_P (BypassSwitchTest, SwitchingIsAlignedClicklessAndNeverSilent)
{
    const double rate = GetParam();
    constexpr int block = 256;
    const auto speech = test::recordedSpeech (rate, 1.0, 4);
    ASSERT_FALSE (speech.empty()) << "the voice recordings of alsa-utils are missing";
    const auto tone = test::sine (100.0, rate, (int)speech.size(), 0.1f);
    const int on = (int)speech.size() / 3 / block * block;
    const int off = 2 * on;

    for (const auto way : {Way::parameter, Way::hostCall})
        for (const auto* signal : {&speech, &tone})
        {
            SCOPED_TRACE (juce::String (signal == &speech ? "speech" : "tone") +
                          (way == Way::parameter ? ", parameter" : ", host call"));
            const auto& input = *signal;
            MivoraAudioProcessor switched, processed;
            switched.prepareToPlay (rate, block);
            processed.prepareToPlay (rate, block);
            const int latency = switched.getLatencySamples();
            const auto out = renderBypassed (switched, input, block, way, on, off);
            const auto wet = renderBypassed (processed, input, block, way, 0, 0);
            std::vector<float> dry (input.size(), 0.0f);
            std::copy (input.begin(), input.end() - latency, dry.begin() + latency);

            // Fully bypassed once the 20 ms fade is done.
            const int fade = (int)(0.02 * rate);
            float worst = 0.0f;
            for (int i = on + fade; i < off; ++i)
                worst = std::max (worst, std::abs (out[(size_t)i] - dry[(size_t)i]));
            EXPECT_EQ (worst, 0.0f);

            const int around = (int)(0.04 * rate);
            for (const int at : {on, off})
            {
                SCOPED_TRACE (at == on ? "bypass on" : "bypass off");
                const int from = at - around, length = 2 * around;
                // The fade's own slope may add its gain step times the two outputs' difference.
                float apart = 0.0f;
                for (int i = from; i < from + length; ++i)
                    apart = std::max (apart, std::abs (wet[(size_t)i] - dry[(size_t)i]));
                const float steady = std::max (largestStep (wet, from, length), largestStep (dry, from, length));
                EXPECT_LE (largestStep (out, from, length), 1.1f * steady + 2.0f / (float)fade * apart);

                const float band = std::max (test::highBandDb (wet, rate, from, length),
                                             test::highBandDb (dry, rate, from, length));
                EXPECT_LT (test::highBandDb (out, rate, from, length), std::max (band + 1.0f, -90.0f));

                // Every 5 ms for 150 ms after the switch: not far below the quieter steady output (two
                // outputs apart in phase may partly cancel mid-fade, never to silence).
                const int window = (int)(0.005 * rate);
                for (int start = at; start < at + (int)(0.15 * rate); start += window)
                {
                    const float quieter = std::min (test::rmsDb (wet, start, window), test::rmsDb (dry, start, window));
                    if (quieter > -100.0f)
                    {
                        EXPECT_GT (test::rmsDb (out, start, window), quieter - 10.0f) << "at sample " << start;
                    }
                }
            }
        }
}

INSTANTIATE_TEST_SUITE_P (Rates, BypassSwitchTest, ::testing::Values (44100.0, 48000.0, 96000.0, 192000.0),
                          [] (const ::testing::TestParamInfo<double>& rate)
                          { return std::to_string ((int)rate.param) + "Hz"; });

// A state saved before the bypass was a parameter restores every parameter as saved, with bypass
// off whatever it was; a state saved bypassed restores bypassed.
TEST_F (BypassTest, StatesWithoutBypassRestorePlaying)
{
    MivoraAudioProcessor source;
    test::setParam (source, "atmosphere_bpm", 90.0f);
    test::setParam (source, "pitcher_key", 7.0f);
    juce::MemoryBlock state;
    source.getStateInformation (state);
    auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int)state.getSize());
    ASSERT_NE (xml, nullptr);
    auto* bypassChild = xml->getChildByAttribute ("id", "bypass");
    ASSERT_NE (bypassChild, nullptr);
    xml->removeChildElement (bypassChild, true);
    juce::MemoryBlock older;
    juce::AudioProcessor::copyXmlToBinary (*xml, older);

    MivoraAudioProcessor target;
    target.getBypassParameter()->setValueNotifyingHost (1.0f);
    target.setStateInformation (older.getData(), (int)older.getSize());
    EXPECT_EQ (target.getBypassParameter()->getValue(), 0.0f);
    const auto* const* ids = allParameterIds();
    for (int k = 0; k < numParameters; ++k)
        EXPECT_EQ (target.getValueTreeState().getRawParameterValue (ids[k])->load(),
                   source.getValueTreeState().getRawParameterValue (ids[k])->load())
            << ids[k];

    source.getBypassParameter()->setValueNotifyingHost (1.0f);
    source.getStateInformation (state);
    MivoraAudioProcessor bypassed;
    bypassed.setStateInformation (state.getData(), (int)state.getSize());
    EXPECT_EQ (bypassed.getBypassParameter()->getValue(), 1.0f);
}

// While bypassed, a module switched on or off changes the latency: the dry voice glides to its new
// delay over the switch fade instead of jumping, and then sits exactly at the new latency. Switched
// back mid-glide, it turns round from where it is. On a low tone (where a jump would be heard above
// 6 kHz) and on recorded speech, at blocks of 1, 64, 256 and 4096.
TEST_F (BypassTest, LatencyChangeWhileBypassedGlides)
{
    constexpr double rate = 48000.0;
    const int length = (int)(0.8 * rate);
    const auto tone = test::sine (100.0, rate, length, 0.1f);
    auto speech = test::recordedSpeech (rate);
    ASSERT_FALSE (speech.empty()) << "the voice recordings of alsa-utils are missing";
    speech.resize ((size_t)length, 0.0f);
    struct Row
    {
        const char* name;
        float pitcherTo;
        bool backAtOnce;
    };
    const auto latencyWith = [&] (float pitcher)
    {
        MivoraAudioProcessor q;
        test::neutralise (q);
        test::setParam (q, "pitcher_active", pitcher);
        q.prepareToPlay (rate, 256);
        return q.getLatencySamples();
    };
    ASSERT_GT (std::abs (latencyWith (1.0f) - latencyWith (0.0f)), 480);

    for (const int block : {1, 64, 256, 4096})
        for (const bool onSpeech : {false, true})
            for (const auto& row : {Row{"Pitcher switched on", 1.0f, false}, Row{"Pitcher switched off", 0.0f, false},
                                    Row{"Pitcher switched on and back off a block later", 1.0f, true}})
            {
                SCOPED_TRACE (juce::String (row.name) + (onSpeech ? " on speech" : " on a tone") + " at blocks of "
                              + juce::String (block));
                const auto& input = onSpeech ? speech : tone;
                const int change = (int)(0.3 * rate) / block * block;
                const int before = latencyWith (1.0f - row.pitcherTo);
                const int after = row.backAtOnce ? before : latencyWith (row.pitcherTo);

                MivoraAudioProcessor p;
                test::neutralise (p);
                test::setParam (p, "pitcher_active", 1.0f - row.pitcherTo);
                p.getBypassParameter()->setValueNotifyingHost (1.0f);
                p.prepareToPlay (rate, block);
                auto buffer = test::toStereo (input);
                juce::MidiBuffer midi;
                for (int pos = 0; pos < buffer.getNumSamples(); pos += block)
                {
                    if (pos == change)
                        test::setParam (p, "pitcher_active", row.pitcherTo);
                    if (pos == change + block && row.backAtOnce)
                        test::setParam (p, "pitcher_active", 1.0f - row.pitcherTo);
                    juce::AudioBuffer<float> piece (buffer.getArrayOfWritePointers(), 2, pos,
                                                    std::min (block, buffer.getNumSamples() - pos));
                    p.processBlock (piece, midi);
                }
                const auto out = test::channel (buffer, 0);

                const auto delayed = [&] (int latency, int i)
                { return i >= latency ? input[(size_t)(i - latency)] : 0.0f; };
                const int fade = (int)(0.02 * rate);
                float worstBefore = 0.0f, worstAfter = 0.0f;
                for (int i = 0; i < change; ++i)
                    worstBefore = std::max (worstBefore, std::abs (out[(size_t)i] - delayed (before, i)));
                for (int i = change + block + fade; i < (int)out.size(); ++i)
                    worstAfter = std::max (worstAfter, std::abs (out[(size_t)i] - delayed (after, i)));
                EXPECT_EQ (worstBefore, 0.0f);
                EXPECT_EQ (worstAfter, 0.0f);

                if (onSpeech)
                    continue;
                // A jump between the two delays would be a step; the glide adds nothing above 6 kHz.
                const int around = (int)(0.04 * rate);
                EXPECT_LT (test::highBandDb (out, rate, change - around, 2 * around), -90.0f);
                EXPECT_LE (largestStep (out, change - around, 2 * around), 1.1f * largestStep (tone, 0, 2 * around));
            }
}
