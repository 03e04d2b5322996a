#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/ParameterMoves.h"
#include "support/RecordedSpeech.h"
#include "support/TestSupport.h"

#include <cmath>
#include <iterator>

// An offline bounce does not depend on the host's buffer size: the effects whose clocks run
// across blocks (the Pitcher's analysis hops, the shifters' grains, Wild Motion's wobble) give
// the same samples, within -100 dBFS, at blocks of 64, 256, 2048 and 4096 and in one block as at
// one sample per block, on recorded speech.
namespace
{
struct Effect
{
    const char* name;
    std::vector<std::pair<const char*, float>> settings;
};

const Effect effects[] = {
    {"Pitcher", {{"pitcher_active", 1.0f}, {"pitcher_scale", 1.0f}, {"pitcher_retune_speed", 80.0f}}},
    {"Spooky", {{"stage_spooky_on", 1.0f}, {"stage_spooky_amount", 80.0f}}},
    {"WildMotion",
     {{"motion_active", 1.0f}, {"motion_preset_type", 1.0f}, {"motion_amount", 100.0f}, {"motion_intensity", 100.0f}}},
};

// One block for the whole render, longer than every ring inside.
constexpr int wholeRender = 1 << 18;

struct BlockCase
{
    int effect;
    int block;
};

struct SameSoundAtAnyBlockSize : ::testing::TestWithParam<BlockCase>
{
    test::CleanUserFolder clean;
};

std::vector<float> renderAt (const Effect& effect, const std::vector<float>& input, int block)
{
    MivoraAudioProcessor p;
    test::neutralise (p);
    for (const auto& [id, value] : effect.settings)
        test::setParam (p, id, value);
    p.prepareToPlay (48000.0, block);
    return test::channel (test::render (p, test::toStereo (input), block), 0);
}
} // namespace

TEST_P (SameSoundAtAnyBlockSize, RenderMatchesSingleSampleBlocks)
{
    const auto& effect = effects[GetParam().effect];
    auto speech = test::recordedSpeech (48000.0);
    ASSERT_FALSE (speech.empty()) << "the voice recordings of alsa-utils are missing";
    speech.resize (speech.size() + 9600, 0.0f);

    const auto reference = renderAt (effect, speech, 1);
    const auto out = renderAt (effect, speech, GetParam().block);
    float worst = 0.0f;
    for (size_t i = 0; i < out.size(); ++i)
        worst = std::max (worst, std::abs (out[i] - reference[i]));
    EXPECT_LT (worst, 1.0e-5f);
    // The effect did sound: the render is not the dry voice.
    const auto dry = renderAt (Effect{"dry", {}}, speech, GetParam().block);
    std::vector<float> change (out.size());
    for (size_t i = 0; i < out.size(); ++i)
        change[i] = out[i] - dry[i];
    EXPECT_GT (test::rmsDb (change), -40.0f);
}

namespace
{
std::string blockCaseName (const BlockCase& row)
{
    return std::string (effects[row.effect].name) + "_block" + std::to_string (row.block);
}
void PrintTo (const BlockCase& row, std::ostream* out)
{
    *out << blockCaseName (row);
}
} // namespace

INSTANTIATE_TEST_SUITE_P (BlockSize, SameSoundAtAnyBlockSize,
                          ::testing::ValuesIn (std::vector<BlockCase>{{0, 64},
                                                                      {0, 256},
                                                                      {0, 2048},
                                                                      {0, 4096},
                                                                      {0, wholeRender},
                                                                      {1, 64},
                                                                      {1, 256},
                                                                      {1, 2048},
                                                                      {1, 4096},
                                                                      {2, 64},
                                                                      {2, 256},
                                                                      {2, 2048},
                                                                      {2, 4096},
                                                                      {2, wholeRender}}),
                          [] (const ::testing::TestParamInfo<BlockCase>& param)
                          { return blockCaseName (param.param); });

// The same at every block size against the plug-in's common 512-sample blocks: every shifter,
// Wild Motion and a chain with nearly everything on, on recorded speech at 44.1 kHz, at blocks of
// 1, 16, 64 and 4096 and at a sequence of irregular lengths.
namespace
{
const Effect shifterEffects[] = {
    {"Pitcher", {{"pitcher_active", 1.0f}, {"pitcher_scale", 1.0f}, {"pitcher_retune_speed", 100.0f}}},
    {"Spooky", {{"stage_spooky_on", 1.0f}, {"stage_spooky_amount", 100.0f}}},
    {"Chipmunk", {{"stage_chipmunk_on", 1.0f}, {"stage_chipmunk_amount", 100.0f}}},
    {"MaleToFemale", {{"stage_male_to_female_on", 1.0f}, {"stage_male_to_female_amount", 100.0f}}},
    {"FemaleToMale", {{"stage_female_to_male_on", 1.0f}, {"stage_female_to_male_amount", 100.0f}}},
    {"WildMotion",
     {{"motion_active", 1.0f}, {"motion_preset_type", 1.0f}, {"motion_amount", 100.0f}, {"motion_intensity", 100.0f}}},
    {"EveryModuleAtDefaults",
     {{"control_active", 1.0f},
      {"pitcher_active", 1.0f},
      {"character_active", 1.0f},
      {"power_active", 1.0f},
      {"motion_active", 1.0f},
      {"atmosphere_active", 1.0f}}},
    {"BusyChain",
     {{"control_active", 1.0f},
      {"control_gate_amount", 40.0f},
      {"control_compressor_macro", 70.0f},
      {"control_deesser_amount", 60.0f},
      {"pitcher_active", 1.0f},
      {"pitcher_scale", 1.0f},
      {"character_active", 1.0f},
      {"character_air_gain", 60.0f},
      {"power_active", 1.0f},
      {"power_amount", 60.0f},
      {"motion_active", 1.0f},
      {"motion_preset_type", 1.0f},
      {"motion_amount", 70.0f},
      {"atmosphere_active", 1.0f},
      {"atmosphere_reverb_amount", 40.0f},
      {"atmosphere_delay_amount", 30.0f},
      {"stage_chipmunk_on", 1.0f},
      {"stage_male_to_female_on", 1.0f},
      {"stage_female_to_male_on", 1.0f},
      {"stage_spooky_on", 1.0f},
      {"stage_pitch_stereo_on", 1.0f}}},
};

// Lengths a host cutting around automation or a loop might hand over, repeated.
const int irregularBlocks[] = {1, 511, 37, 1024, 3, 129, 700, 64, 2, 255};
constexpr int irregular = -1;

juce::AudioBuffer<float> renderBlocks (const Effect& effect, const juce::AudioBuffer<float>& input, int block)
{
    MivoraAudioProcessor p;
    test::neutralise (p);
    for (const auto& [id, value] : effect.settings)
        test::setParam (p, id, value);
    p.prepareToPlay (44100.0, block == irregular ? 1024 : block);
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int pos = 0; pos < out.getNumSamples();)
    {
        const int wanted = block == irregular ? irregularBlocks[next++ % std::size (irregularBlocks)] : block;
        const int n = std::min (wanted, out.getNumSamples() - pos);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), pos, n);
        midi.clear();
        p.processBlock (view, midi);
        pos += n;
    }
    return out;
}

struct SpeechAtAnyBlockSize : ::testing::TestWithParam<int>
{
    test::CleanUserFolder clean;
};
} // namespace

TEST_P (SpeechAtAnyBlockSize, EveryBlockSizeMatches512)
{
    const auto& effect = shifterEffects[GetParam()];
    auto speech = test::recordedSpeech (44100.0, 1.0, 3);
    ASSERT_FALSE (speech.empty()) << "the voice recordings of alsa-utils are missing";
    // Loud, so that rounding-level differences are far below the voice.
    for (auto& s : speech)
        s *= 2.0f;
    speech.resize (speech.size() + 8820, 0.0f);
    const auto input = test::toStereo (speech);

    const auto reference = renderBlocks (effect, input, 512);
    ASSERT_GT (test::peakDb (test::channel (reference, 0)), -20.0f);
    for (const int block : {1, 16, 64, 4096, irregular})
    {
        const auto out = renderBlocks (effect, input, block);
        float worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < out.getNumSamples(); ++i)
                worst = std::max (worst, std::abs (out.getSample (ch, i) - reference.getSample (ch, i)));
        EXPECT_LT (juce::Decibels::gainToDecibels (worst, -300.0f), -100.0f)
            << effect.name << " at blocks of "
            << (block == irregular ? juce::String ("irregular lengths") : juce::String (block));
    }
}

INSTANTIATE_TEST_SUITE_P (BlockSize, SpeechAtAnyBlockSize,
                          ::testing::Range (0, static_cast<int> (std::size (shifterEffects))),
                          [] (const ::testing::TestParamInfo<int>& param)
                          { return std::string (shifterEffects[param.param].name); });

// A move sounds the same at every block size: each automatable parameter, stepped between two
// typical settings (a preset type: every type to every other, at the default and at half
// intensity) where every block size has a block boundary (the fourth 4096 samples, on the
// loudest stretch of recorded speech at 44.1 kHz) and back 8192 samples later, in both orders,
// gives within -100 dBFS the render of 512-sample blocks at blocks of 1, 16, 64 and 4096 and at
// irregular lengths cut there. Every glide, fade and coefficient step runs on the stream's own
// clock, not the host's blocks, and what a fade leaves behind does not depend on them either.
namespace
{
constexpr double moveRate = 44100.0;
constexpr int moveAt = 4 * 4096;
constexpr int moveBackAt = moveAt + 2 * 4096;
// Long enough after each move for every glide and fade to end and the effects' tails to show it.
constexpr int moveRenderLength = moveBackAt + 13858;

using Settings = std::vector<std::pair<juce::String, float>>;

juce::AudioBuffer<float> renderMove (const juce::String& id, const Settings& settings, float first, float second,
                                     const juce::AudioBuffer<float>& input, int block)
{
    MivoraAudioProcessor p;
    for (const auto& [other, value] : settings)
        test::setParam (p, other, value);
    auto* parameter = p.getValueTreeState().getParameter (id);
    parameter->setValueNotifyingHost (first);
    p.prepareToPlay (moveRate, block == irregular ? 1024 : block);
    juce::AudioBuffer<float> out (input);
    juce::MidiBuffer midi;
    size_t next = 0;
    for (int pos = 0; pos < out.getNumSamples();)
    {
        const int wanted = block == irregular ? irregularBlocks[next++ % std::size (irregularBlocks)] : block;
        int n = std::min (wanted, out.getNumSamples() - pos);
        for (const int boundary : {moveAt, moveBackAt})
            if (pos < boundary && pos + n > boundary)
                n = boundary - pos;
        if (pos == moveAt)
            parameter->setValueNotifyingHost (second);
        if (pos == moveBackAt)
            parameter->setValueNotifyingHost (first);
        juce::AudioBuffer<float> view (out.getArrayOfWritePointers(), out.getNumChannels(), pos, n);
        midi.clear();
        p.processBlock (view, midi);
        pos += n;
    }
    p.releaseResources();
    return out;
}

// The largest difference between two renders over samples from .. to, in dBFS, and where.
std::pair<float, int> worstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int from,
                                       int to)
{
    float worst = 0.0f;
    int at = from;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = from; i < to; ++i)
            if (const float d = std::abs (a.getSample (ch, i) - b.getSample (ch, i)); d > worst)
                worst = d, at = i;
    return {juce::Decibels::gainToDecibels (worst, -300.0f), at};
}

// The parameters by module, so the modules run side by side; the last takes every one left.
const char* const moveGroups[] = {"control_", "character_",  "atmosphere_", "power_", "motion_",
                                  "stage_",   "instrument_", "pitcher_",    ""};

// The moves a parameter makes: its two typical settings in both orders, or for a preset type,
// whose types run different effects, every type to every other.
std::vector<std::pair<float, float>> movesOf (const juce::RangedAudioParameter& parameter)
{
    if (auto* choice = dynamic_cast<const juce::AudioParameterChoice*> (&parameter))
        if (parameter.getParameterID().endsWith ("_preset_type"))
        {
            std::vector<std::pair<float, float>> moves;
            for (int from = 0; from < choice->choices.size(); ++from)
                for (int to = 0; to < choice->choices.size(); ++to)
                    if (from != to)
                        moves.push_back ({parameter.convertTo0to1 ((float)from), parameter.convertTo0to1 ((float)to)});
            return moves;
        }
    const auto [a, b] = test::twoSettings (parameter);
    return {{a, b}, {b, a}};
}

// The settings a parameter moves under: those it is heard with, and for a preset type the same at
// half intensity too, where the types differ most in what they hold (at the default intensity of 0
// the doublers' copies are not detuned and do not wobble); Motion's there with bus mix as well,
// where the dry voice beside the effect changes its delay with the type.
std::vector<Settings> settingsOf (const juce::String& id)
{
    std::vector<Settings> all{test::heardWith (id)};
    if (id.endsWith ("_preset_type"))
    {
        all.push_back (all.front());
        all.back().push_back ({id.upToFirstOccurrenceOf ("_", false, false) + "_intensity", 50.0f});
    }
    if (id == "motion_preset_type")
    {
        all.push_back (all.back());
        all.back().push_back ({"motion_bus_mix", 1.0f});
    }
    return all;
}

bool inGroup (const juce::String& id, int group)
{
    for (int g = 0; g < (int)std::size (moveGroups) - 1; ++g)
        if (id.startsWith (moveGroups[g]))
            return g == group;
    return group == (int)std::size (moveGroups) - 1;
}

struct MoveAtAnyBlockSize : ::testing::TestWithParam<int>
{
    test::CleanUserFolder clean;
};
} // namespace

TEST_P (MoveAtAnyBlockSize, EveryBlockSizeMatches512)
{
    const auto speech = test::speechLoudestAt (moveRate, moveAt, moveRenderLength, 0.5f);
    ASSERT_FALSE (speech.empty()) << "the voice recordings of alsa-utils are missing";
    const auto input = test::toStereo (speech);

    MivoraAudioProcessor layout;
    int tested = 0;
    for (auto* base : layout.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (base);
        if (parameter == nullptr || !parameter->isAutomatable() || !inGroup (parameter->getParameterID(), GetParam()))
            continue;
        ++tested;
        const auto id = parameter->getParameterID();
        for (const auto& settings : settingsOf (id))
            for (const auto& [first, second] : movesOf (*parameter))
            {
                juce::String under;
                for (const auto& [other, value] : settings)
                    under << other << " " << value << " ";
                SCOPED_TRACE (under);
                const auto reference = renderMove (id, settings, first, second, input, 512);
                for (const int block : {1, 16, 64, 4096, irregular})
                {
                    const auto out = renderMove (id, settings, first, second, input, block);
                    const auto blocks = block == irregular ? juce::String ("irregular lengths") : juce::String (block);
                    const auto [stepDb, stepAt] = worstDifference (out, reference, 0, moveBackAt);
                    EXPECT_LT (stepDb, -100.0f)
                        << id << " " << parameter->getText (first, 20) << " to " << parameter->getText (second, 20)
                        << " at blocks of " << blocks << ", worst " << (stepAt - moveAt) << " samples after the move";
                    const auto [backDb, backAt] = worstDifference (out, reference, moveBackAt, out.getNumSamples());
                    EXPECT_LT (backDb, -100.0f)
                        << id << " back to " << parameter->getText (first, 20) << " from "
                        << parameter->getText (second, 20) << " at blocks of " << blocks << ", worst "
                        << (backAt - moveBackAt) << " samples after the move back";
                }
            }
    }
    EXPECT_GT (tested, 0);
}

INSTANTIATE_TEST_SUITE_P (BlockSize, MoveAtAnyBlockSize,
                          ::testing::Range (0, static_cast<int> (std::size (moveGroups))),
                          [] (const ::testing::TestParamInfo<int>& param)
                          {
                              const juce::String group (moveGroups[param.param]);
                              return group.isEmpty() ? std::string ("Global")
                                                     : group.dropLastCharacters (1).toStdString();
                          });
