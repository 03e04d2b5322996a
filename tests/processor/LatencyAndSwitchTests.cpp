#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/RecordedSpeech.h"
#include "support/TestSupport.h"

#include <cmath>

namespace
{
struct LatencyAndSwitchTest : ::testing::Test
{
    test::CleanUserFolder clean;
};

using test::argMaxAbs;

// A follower of |x| (2 ms unless told) with its mean removed: the syllable shape of a voice,
// which a shifter's splices keep while they scramble single periods.
std::vector<float> envelope (const std::vector<float>& x, double rate, double seconds = 0.002)
{
    std::vector<float> e (x.size());
    const auto k = (float)std::exp (-1.0 / (seconds * rate));
    float state = 0.0f, mean = 0.0f;
    for (size_t i = 0; i < x.size(); ++i)
    {
        state = k * state + (1.0f - k) * std::abs (x[i]);
        e[i] = state;
        mean += state;
    }
    mean /= (float)juce::jmax<size_t> (e.size(), 1);
    for (auto& v : e)
        v -= mean;
    return e;
}

// Settings under which the modules pass a tone at its level, so what a switch does is all there is.
void flatten (MivoraAudioProcessor& p)
{
    for (const auto* id : {"control_gate_amount", "control_compressor_macro", "control_color_amount",
                           "control_deesser_amount", "character_low_gain", "character_mid_gain", "character_high_gain",
                           "character_gain_db", "character_air_gain", "character_eq_curve", "character_low_cut"})
        test::setParam (p, id, 0.0f);
    test::setParam (p, "character_high_cut", 1.0f);
}
} // namespace

// Whatever is on, the voice arrives as late as the host is told: exactly, or within the
// oversampler's fraction of a sample while Control runs. With the Pitcher on the delay is found by
// correlating the syllable envelopes of a voice-like tone (its splices make an impulse meaningless),
// and must lie within 3.5 ms of the report, the wander of its splices. One case per combination
// of Control, neural noise reduction, Pitcher, Character and Studio Mode, rate and block size.
struct Combination
{
    double rate;
    int mask;
    int block;
};

struct LatencyOfEveryCombination : ::testing::TestWithParam<Combination>
{
    test::CleanUserFolder clean;
};

TEST_P (LatencyOfEveryCombination, ReportedLatencyIsTheMeasuredDelay)
{
    const auto [rate, mask, block] = GetParam();
    const bool controlOn = mask & 1, neural = mask & 2, pitcherOn = mask & 4, characterOn = mask & 8,
               studio = mask & 16;
    MivoraAudioProcessor p;
    test::neutralise (p);
    flatten (p);
    test::setParam (p, "control_active", controlOn ? 1.0f : 0.0f);
    test::setParam (p, "control_gate_mode", neural ? 1.0f : 0.0f);
    test::setParam (p, "pitcher_active", pitcherOn ? 1.0f : 0.0f);
    test::setParam (p, "character_active", characterOn ? 1.0f : 0.0f);
    p.setQualityMode (studio ? 1 : 0);
    p.prepareToPlay (rate, block);
    const int reported = p.getLatencySamples();

    if (!pitcherOn)
    {
        const auto out = test::render (p, test::toStereo (test::impulse ((int)(rate * 0.1), 1000, 0.5f)), block);
        const int delay = argMaxAbs (test::channel (out, 0)) - 1000;
        // Besides the oversampler's fraction, the minimum-phase Character filters add a
        // sample of group delay at 96 kHz; neither is latency.
        const int slack = (controlOn ? 1 : 0) + (characterOn && !studio ? 1 : 0);
        EXPECT_GE (delay, reported);
        EXPECT_LE (delay, reported + slack);
    }
    else
    {
        const int n = 2 * (int)rate;
        auto tone = test::harmonicTone (220.0, rate, n, 0.3f);
        for (int i = 0; i < n; ++i)
            tone[(size_t)i] *= (float)(0.55 + 0.45 * std::sin (2.0 * juce::MathConstants<double>::pi * 3.0 * i / rate));
        const auto out = test::channel (test::render (p, test::toStereo (tone), block), 0);
        const int from = n / 2;
        const auto x = envelope ({tone.begin() + from, tone.begin() + from + (int)(rate / 3)}, rate);
        const auto y = envelope ({out.begin() + from, out.end()}, rate);
        const int delay = test::delayByCorrelation (x, y, (int)(rate * 0.1));
        EXPECT_NEAR (delay, reported, 0.0035 * rate);
    }
    p.setQualityMode (0);
}

std::vector<Combination> everyCombination()
{
    std::vector<Combination> all;
    for (const double rate : {44100.0, 48000.0, 96000.0})
        for (int mask = 0; mask < 32; ++mask)
            for (const int block : {64, 512, 4096})
                all.push_back ({rate, mask, block});
    return all;
}

std::string combinationName (const Combination& c)
{
    std::string name = std::to_string ((int)c.rate) + "Hz_block" + std::to_string (c.block);
    const char* parts[] = {"_control", "_neural", "_pitcher", "_character", "_studio"};
    for (int bit = 0; bit < 5; ++bit)
        if (c.mask & (1 << bit))
            name += parts[bit];
    return name;
}

void PrintTo (const Combination& row, std::ostream* out)
{
    *out << combinationName (row);
}

INSTANTIATE_TEST_SUITE_P (LatencyAndSwitch, LatencyOfEveryCombination, ::testing::ValuesIn (everyCombination()),
                          [] (const ::testing::TestParamInfo<Combination>& row)
                          { return combinationName (row.param); });

// The pitch effects hold the whole voice at the delay they report while they are on: the Pitcher
// at any correction (at 0 it passes the voice through its delay line), each Stage shifter, the
// Motion doublers and Shimmer. Where a dry share reaches the output at an amount below one half, an
// impulse's peak lands exactly on the report; on recorded speech, whose grains the splices move by
// up to a voice period, the mean delay (syllable envelopes correlated) is within 2 ms of it.
// (Spooky's own reverb lengthens every syllable, so its shifter is timed on speech alone, in
// the shifter's tests.)
struct PitchEffect
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
    // An impulse is heard at its dry share (amounts below one half, a correction of 0).
    bool impulseExact;
    // The voice's pitch: below 1 a deeper voice.
    double voicePitch = 1.0;
    // Splicing shifters in series, each allowed its 2 ms.
    int inSeries = 1;
};

const PitchEffect pitchEffects[] = {
    {"PitcherAtCorrection0", {{"pitcher_active", 1.0f}, {"pitcher_correction_amount", 0.0f}}, true},
    {"PitcherFullCorrection", {{"pitcher_active", 1.0f}, {"pitcher_scale", 1.0f}}, false},
    {"PitcherFullCorrectionLowVoice", {{"pitcher_active", 1.0f}, {"pitcher_scale", 1.0f}}, false, 0.7},
    {"ChipmunkAt40", {{"stage_chipmunk_on", 1.0f}, {"stage_chipmunk_amount", 40.0f}}, true},
    {"Chipmunk", {{"stage_chipmunk_on", 1.0f}, {"stage_chipmunk_amount", 100.0f}}, false},
    {"MaleToFemaleAt40", {{"stage_male_to_female_on", 1.0f}, {"stage_male_to_female_amount", 40.0f}}, true},
    {"MaleToFemale", {{"stage_male_to_female_on", 1.0f}, {"stage_male_to_female_amount", 100.0f}}, false},
    {"FemaleToMaleAt40", {{"stage_female_to_male_on", 1.0f}, {"stage_female_to_male_amount", 40.0f}}, true},
    {"FemaleToMale", {{"stage_female_to_male_on", 1.0f}, {"stage_female_to_male_amount", 100.0f}}, false},
    {"SpookyAt40", {{"stage_spooky_on", 1.0f}, {"stage_spooky_amount", 40.0f}}, true},
    {"TwinVoiceAt40", {{"motion_active", 1.0f}, {"motion_preset_type", 0.0f}, {"motion_amount", 40.0f}}, true},
    {"TwinVoice", {{"motion_active", 1.0f}, {"motion_preset_type", 0.0f}, {"motion_amount", 100.0f}}, false},
    {"TwinVoiceBusMix",
     {{"motion_active", 1.0f}, {"motion_preset_type", 0.0f}, {"motion_amount", 100.0f}, {"motion_bus_mix", 1.0f}},
     false},
    {"WildMotion", {{"motion_active", 1.0f}, {"motion_preset_type", 1.0f}, {"motion_amount", 100.0f}}, false},
    {"ShimmerAt40", {{"motion_active", 1.0f}, {"motion_preset_type", 2.0f}, {"motion_amount", 40.0f}}, true},
    {"Shimmer", {{"motion_active", 1.0f}, {"motion_preset_type", 2.0f}, {"motion_amount", 100.0f}}, false},
    {"ShimmerBusMix",
     {{"motion_active", 1.0f}, {"motion_preset_type", 2.0f}, {"motion_amount", 100.0f}, {"motion_bus_mix", 1.0f}},
     false},
    // Two in series: the report is their sum.
    {"ChipmunkAndFemaleToMale",
     {{"stage_chipmunk_on", 1.0f},
      {"stage_chipmunk_amount", 100.0f},
      {"stage_female_to_male_on", 1.0f},
      {"stage_female_to_male_amount", 100.0f}},
     false,
     1.0,
     2},
};

struct PitchEffectCase
{
    int effect;
    double rate;
    int block;
};

struct LatencyOfPitchEffects : ::testing::TestWithParam<PitchEffectCase>
{
    test::CleanUserFolder clean;
};

TEST_P (LatencyOfPitchEffects, ReportedLatencyIsTheMeasuredDelay)
{
    const auto [index, rate, block] = GetParam();
    const auto& effect = pitchEffects[index];
    MivoraAudioProcessor p;
    test::neutralise (p);
    flatten (p);
    p.prepareToPlay (rate, block);
    const int withoutEffect = p.getLatencySamples();
    for (const auto& [id, value] : effect.settings)
        test::setParam (p, id, value);
    p.prepareToPlay (rate, block);
    const int reported = p.getLatencySamples();
    // Every one of them delays the voice, by at least a grain.
    EXPECT_GT (reported, withoutEffect + (int)(0.01 * rate));

    if (effect.impulseExact)
    {
        const auto out = test::render (p, test::toStereo (test::impulse ((int)(rate * 0.3), 1000, 0.5f)), block);
        EXPECT_EQ (argMaxAbs (test::channel (out, 0)) - 1000, reported);
    }
    else
    {
        const auto speech = test::recordedSpeech (rate, effect.voicePitch, 4);
        ASSERT_FALSE (speech.empty()) << "the voice recordings of alsa-utils are missing";
        auto input = speech;
        input.resize (input.size() + (size_t)(0.2 * rate), 0.0f);
        const auto out = test::channel (test::render (p, test::toStereo (input), block), 0);
        // Syllable envelopes (10 ms), read every eighth of a millisecond.
        const int step = (int)(rate / 8000.0);
        const auto decimated = [step] (const std::vector<float>& e)
        {
            std::vector<float> d;
            for (size_t i = 0; i < e.size(); i += (size_t)step)
                d.push_back (e[i]);
            return d;
        };
        const auto x = decimated (envelope (speech, rate, 0.01));
        const auto y = decimated (envelope ({out.begin(), out.begin() + (long)speech.size()}, rate, 0.01));
        const int delay = step * test::delayByCorrelation (x, y, 800);
        EXPECT_NEAR (delay, reported, 0.002 * rate * effect.inSeries);
    }
}

std::vector<PitchEffectCase> everyPitchEffect()
{
    std::vector<PitchEffectCase> all;
    for (int effect = 0; effect < (int)std::size (pitchEffects); ++effect)
        for (const double rate : {44100.0, 48000.0, 96000.0})
            for (const int block : {64, 512, 4096})
                all.push_back ({effect, rate, block});
    return all;
}

std::string pitchEffectCaseName (const PitchEffectCase& c)
{
    return std::string (pitchEffects[c.effect].name) + "_" + std::to_string ((int)c.rate) + "Hz_block" +
           std::to_string (c.block);
}
void PrintTo (const PitchEffectCase& row, std::ostream* out)
{
    *out << pitchEffectCaseName (row);
}

INSTANTIATE_TEST_SUITE_P (LatencyAndSwitch, LatencyOfPitchEffects, ::testing::ValuesIn (everyPitchEffect()),
                          [] (const ::testing::TestParamInfo<PitchEffectCase>& row)
                          { return pitchEffectCaseName (row.param); });

// A gate-mode or pitch-effect change seen by the audio thread reaches the host from the message
// thread.
TEST_F (LatencyAndSwitchTest, LatencyChangeIsToldToTheHostFromTheMessageThread)
{
    MivoraAudioProcessor p;
    test::neutralise (p);
    p.prepareToPlay (48000.0, 256);
    const int base = p.getLatencySamples();
    juce::AudioBuffer<float> block (2, 256);
    juce::MidiBuffer midi;

    for (const auto& [id, value, expected] :
         {std::tuple{"control_gate_mode", 1.0f, base + 480}, std::tuple{"pitcher_active", 1.0f, base + 480 + 1512},
          std::tuple{"control_gate_mode", 0.0f, base + 1512}, std::tuple{"pitcher_active", 0.0f, base}})
    {
        test::setParam (p, id, value);
        block.clear();
        p.processBlock (block, midi);
        test::waitUntil ([&] { return p.getLatencySamples() == expected; });
        EXPECT_EQ (p.getLatencySamples(), expected) << id << " " << value;
    }

    // The pitch effects switched while playing: the report follows each, as a processor
    // prepared with the same settings reports it.
    const auto preparedWith = [] (const char* id)
    {
        MivoraAudioProcessor q;
        test::neutralise (q);
        test::setParam (q, id, 1.0f);
        q.prepareToPlay (48000.0, 256);
        return q.getLatencySamples();
    };
    for (const auto* id : {"stage_chipmunk_on", "stage_male_to_female_on", "stage_female_to_male_on", "stage_spooky_on",
                           "motion_active"})
    {
        const int expected = preparedWith (id);
        EXPECT_GT (expected, base + 960) << id;
        for (const auto& [value, latency] : {std::pair{1.0f, expected}, std::pair{0.0f, base}})
        {
            test::setParam (p, id, value);
            block.clear();
            p.processBlock (block, midi);
            test::waitUntil ([&] { return p.getLatencySamples() == latency; }, 2000);
            EXPECT_EQ (p.getLatencySamples(), latency) << id << " " << value;
        }
    }
}

namespace
{
using Settings = std::vector<std::pair<const char*, float>>;

struct Switch
{
    const char* id;
    // For the listen for clicks only: settings under which the module itself adds nothing above
    // 6 kHz to a low tone (a shifter's splices do, at a full amount).
    Settings quiet;
};

using test::highBandDb;
using test::longestZeroRun;
} // namespace

// Runs a -20 dBFS 100 Hz sine at 48 kHz and flips one switch half a second in; returns channel 0.
std::vector<float> renderSwitch (const char* id, bool toOn, const Settings& settings, int switchAt)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const auto tone = test::sine (100.0, rate, switchAt + (int)rate / 2, 0.1f);

    MivoraAudioProcessor p;
    test::neutralise (p);
    flatten (p);
    for (const auto& [setting, value] : settings)
        test::setParam (p, setting, value);
    test::setParam (p, id, toOn ? 0.0f : 1.0f);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> first (2, switchAt), second (2, (int)tone.size() - switchAt);
    for (int ch = 0; ch < 2; ++ch)
    {
        first.copyFrom (ch, 0, tone.data(), switchAt);
        second.copyFrom (ch, 0, tone.data() + switchAt, second.getNumSamples());
    }
    first = test::render (p, first, block);
    test::setParam (p, id, toOn ? 1.0f : 0.0f);
    second = test::render (p, second, block);

    auto out = test::channel (first, 0);
    const auto after = test::channel (second, 0);
    out.insert (out.end(), after.begin(), after.end());
    return out;
}

// Every module and Stage switch, each way, at default amounts on a -20 dBFS 100 Hz sine: the
// voice never drops out for more than 1 ms after the switch, and from 50 ms before to 150 ms after
// it nothing above 6 kHz is louder than -70 dBFS. The Character, Control and Stage amounts are at
// their defaults; Power and Motion listen at amount 0 and the shifters at amount 20, where
// their own sound stays clear of 6 kHz.
TEST_F (LatencyAndSwitchTest, SwitchesNeitherDropTheVoiceNorClick)
{
    const Switch switches[] = {
        {"control_active", {}},
        {"character_active", {}},
        {"power_active", {{"power_amount", 0.0f}}},
        {"motion_active", {{"motion_amount", 0.0f}}},
        {"atmosphere_active", {}},
        {"pitcher_active", {}},
        {"stage_megaphone_on", {}},
        {"stage_telephone_on", {}},
        {"stage_super_reverb_on", {}},
        {"stage_pitch_stereo_on", {}},
        {"stage_chipmunk_on", {{"stage_chipmunk_amount", 20.0f}}},
        {"stage_male_to_female_on", {{"stage_male_to_female_amount", 20.0f}}},
        {"stage_female_to_male_on", {{"stage_female_to_male_amount", 20.0f}}},
        {"stage_spooky_on", {{"stage_spooky_amount", 20.0f}}},
    };
    const int switchAt = 48 * 512;

    for (const auto& s : switches)
        for (const bool toOn : {true, false})
        {
            SCOPED_TRACE (juce::String (s.id) + (toOn ? " on" : " off"));
            const auto out = renderSwitch (s.id, toOn, {}, switchAt);
            EXPECT_LE (longestZeroRun (out, switchAt), 48);

            const auto quiet = s.quiet.empty() ? out : renderSwitch (s.id, toOn, s.quiet, switchAt);
            EXPECT_LT (highBandDb (quiet, 48000.0, switchAt - 2400, 9600), -70.0f);
        }
}

// The Pitcher keeps its delay at a correction of 0, so raising the correction moves nothing but
// the pitch: on a -20 dBFS 100 Hz sine (a third of a semitone above G) the voice neither drops
// out nor clicks (nothing above 6 kHz louder than -70 dBFS around the change).
TEST_F (LatencyAndSwitchTest, RaisingThePitchersCorrectionFromZeroNeitherJumpsNorClicks)
{
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const int changeAt = 48 * block;
    const auto tone = test::sine (100.0, rate, changeAt + (int)rate, 0.1f);

    MivoraAudioProcessor p;
    test::neutralise (p);
    test::setParam (p, "pitcher_active", 1.0f);
    test::setParam (p, "pitcher_retune_speed", 100.0f);
    test::setParam (p, "pitcher_correction_amount", 0.0f);
    p.prepareToPlay (rate, block);

    juce::AudioBuffer<float> first (2, changeAt), second (2, (int)tone.size() - changeAt);
    for (int ch = 0; ch < 2; ++ch)
    {
        first.copyFrom (ch, 0, tone.data(), changeAt);
        second.copyFrom (ch, 0, tone.data() + changeAt, second.getNumSamples());
    }
    auto out = test::channel (test::render (p, first, block), 0);
    test::setParam (p, "pitcher_correction_amount", 100.0f);
    const auto after = test::channel (test::render (p, second, block), 0);
    out.insert (out.end(), after.begin(), after.end());

    EXPECT_LE (longestZeroRun (out, changeAt), 48);
    EXPECT_LT (highBandDb (out, rate, changeAt - 2400, 24000), -70.0f);
    // The correction did take hold: the tone moved down towards G.
    EXPECT_LT (test::fundamentalHz ({out.end() - (long)(rate / 4), out.end()}, rate), 99.0);
}

// The effects that run at every block rest while there is nothing to hear: their output is then
// exact silence, and the next sound comes out as if the silence had been processed (their
// sweeps and write positions moved on), apart from the tail below -120 dB that was cleared.
// A: a phrase, a long pause of a signal too small to hear but never exactly zero (so nothing
// rests), then another phrase. B: the same with the pause exactly silent.
TEST_F (LatencyAndSwitchTest, TailsRestInSilenceAndResumeAsIfTheyHadRunOn)
{
    const Settings stages[] = {
        {{"atmosphere_active", 1.0f}, {"atmosphere_delay_on", 0.0f}, {"atmosphere_reverb_amount", 60.0f}},
        {{"atmosphere_active", 1.0f}, {"atmosphere_reverb_on", 0.0f}, {"atmosphere_delay_amount", 60.0f}},
        {{"atmosphere_active", 1.0f}, {"atmosphere_reverb_amount", 60.0f}, {"atmosphere_delay_amount", 60.0f}},
        {{"stage_super_reverb_on", 1.0f}},
    };
    constexpr double rate = 48000.0;
    constexpr int block = 512;
    const auto first = test::harmonicTone (140.0, rate, (int)(0.3 * rate), 0.3f);
    const auto second = test::harmonicTone (180.0, rate, (int)(0.3 * rate), 0.3f);
    // Not a whole number of blocks: the second phrase starts inside a block.
    const int pause = (int)(30.0 * rate) + 100;

    for (const auto& settings : stages)
    {
        SCOPED_TRACE (settings.front().first + juce::String (" ") + settings.back().first);
        auto run = [&settings, &first, &second, pause] (float pauseLevel)
        {
            MivoraAudioProcessor p;
            test::neutralise (p);
            for (const auto& [id, value] : settings)
                test::setParam (p, id, value);
            p.prepareToPlay (rate, block);
            std::vector<float> input (first);
            input.resize (input.size() + (size_t)pause, pauseLevel);
            input.insert (input.end(), second.begin(), second.end());
            return test::channel (test::render (p, test::toStereo (input), block), 0);
        };

        const auto ranOn = run (1.0e-30f);
        const auto rested = run (0.0f);
        const size_t resumeAt = first.size() + (size_t)pause;

        size_t zerosFrom = resumeAt;
        while (zerosFrom > 0 && rested[zerosFrom - 1] == 0.0f)
            --zerosFrom;
        EXPECT_LT (zerosFrom, resumeAt - (size_t)block) << "never rested";

        float worst = 0.0f;
        for (size_t i = resumeAt; i < rested.size(); ++i)
            worst = std::max (worst, std::abs (rested[i] - ranOn[i]));
        EXPECT_LT (worst, 1.0e-6f);
        EXPECT_GT (*std::max_element (rested.begin() + (long)resumeAt, rested.end()), 0.05f);
    }
}

// Effects straight from their reset are at rest: a processor that has only heard silence gives
// the same samples as one whose effects ran over that silence. C: silence, then a phrase, with
// every effect that may rest switched on; D: the same with a signal too small to hear instead
// of the silence.
TEST_F (LatencyAndSwitchTest, FreshEffectsSkipSilenceWithoutChangingTheFirstSound)
{
    const Settings everything = {{"atmosphere_active", 1.0f},
                                 {"atmosphere_reverb_amount", 60.0f},
                                 {"atmosphere_delay_amount", 60.0f},
                                 {"stage_super_reverb_on", 1.0f}};
    constexpr double rate = 48000.0;
    constexpr int block = 480;
    const auto phrase = test::harmonicTone (160.0, rate, (int)(0.5 * rate), 0.3f);
    const int lead = 12345;

    auto run = [&] (float leadLevel)
    {
        MivoraAudioProcessor p;
        test::neutralise (p);
        for (const auto& [id, value] : everything)
            test::setParam (p, id, value);
        p.prepareToPlay (rate, block);
        std::vector<float> input ((size_t)lead, leadLevel);
        input.insert (input.end(), phrase.begin(), phrase.end());
        return test::channel (test::render (p, test::toStereo (input), block), 0);
    };

    const auto ranOn = run (1.0e-30f);
    const auto skipped = run (0.0f);
    float worst = 0.0f;
    for (size_t i = (size_t)lead; i < skipped.size(); ++i)
        worst = std::max (worst, std::abs (skipped[i] - ranOn[i]));
    EXPECT_LT (worst, 1.0e-6f);
}
