#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/RecordedSpeech.h"
#include "support/TestSupport.h"

#include <cmath>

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
                          [] (const ::testing::TestParamInfo<BlockCase>& param) {
                              return std::string (effects[param.param.effect].name) + "_block" +
                                     std::to_string (param.param.block);
                          });
