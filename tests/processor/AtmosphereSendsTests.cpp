#include <gtest/gtest.h>

#include "processor/MivoraAudioProcessor.h"
#include "support/TestSupport.h"

#include <utility>
#include <vector>

namespace
{
constexpr double fs = 48000.0;
constexpr int block = 480;

struct AtmosphereSendsTest : ::testing::Test
{
    test::CleanUserFolder clean;

    // A processor with only Atmosphere running, both returns and sends at the given settings.
    static std::unique_ptr<MivoraAudioProcessor>
    atmosphereOnly (const std::vector<std::pair<const char*, float>>& settings)
    {
        auto p = std::make_unique<MivoraAudioProcessor>();
        test::neutralise (*p);
        test::setParam (*p, "atmosphere_active", 1.0f);
        for (const auto& [id, value] : settings)
            test::setParam (*p, id, value);
        p->prepareToPlay (fs, block);
        return p;
    }
};
} // namespace

TEST_F (AtmosphereSendsTest, EachReturnPassesTheCutKnobsAndItsOwnDucker)
{
    // A steady 1 kHz voice near full scale: a high cut near 80 Hz or a low cut near 10 kHz
    // removes most of a return, and ducking 100 silences it while the voice sounds. The
    // other send's ducker must leave it alone.
    enum class Setting
    {
        none,
        highCut,
        lowCut,
        ownDucking,
        otherDucking
    };
    struct Row
    {
        const char* name;
        Setting setting;
        float minDropDb; // below the open return; silence when above 100
        float meterDb;
    };
    const Row rows[] = {
        {"open", Setting::none, 0.0f, 0.0f},
        {"high cut 0.2", Setting::highCut, 30.0f, 0.0f},
        {"low cut 0.9", Setting::lowCut, 30.0f, 0.0f},
        {"own ducking 100", Setting::ownDucking, 1000.0f, -24.0f},
        {"other send's ducking 100", Setting::otherDucking, 0.0f, 0.0f},
    };

    for (bool reverb : {true, false})
    {
        float openDb = 0.0f;
        for (const auto& row : rows)
        {
            SCOPED_TRACE (testing::Message() << (reverb ? "reverb, " : "delay, ") << row.name);
            const char* ownDucking = reverb ? "atmosphere_reverb_ducking" : "atmosphere_delay_ducking";
            const char* otherDucking = reverb ? "atmosphere_delay_ducking" : "atmosphere_reverb_ducking";
            std::vector<std::pair<const char*, float>> settings{
                {reverb ? "atmosphere_delay_on" : "atmosphere_reverb_on", 0.0f},
                {"atmosphere_delay_rate", 3.0f}, // 125 ms: several repeats within the second
            };
            switch (row.setting)
            {
            case Setting::highCut:
                settings.push_back ({"atmosphere_high_cut", 0.2f});
                break;
            case Setting::lowCut:
                settings.push_back ({"atmosphere_low_cut", 0.9f});
                break;
            case Setting::ownDucking:
                settings.push_back ({ownDucking, 100.0f});
                break;
            case Setting::otherDucking:
                settings.push_back ({otherDucking, 100.0f});
                break;
            case Setting::none:
                break;
            }

            auto p = atmosphereOnly (settings);
            test::render (*p, test::toStereo (test::sine (1000.0, fs, (int)fs, 0.9f)), block);

            const float inDb = reverb ? p->getReverbSendInDb() : p->getDelaySendInDb();
            const float outDb = reverb ? p->getReverbSendOutDb() : p->getDelaySendOutDb();
            const float meterDb = reverb ? p->getReverbDuckingDb() : p->getDelayDuckingDb();
            if (row.setting == Setting::none)
                openDb = outDb;

            EXPECT_NEAR (inDb, -0.92f, 0.05f); // the send takes the voice before its effect
            EXPECT_GT (openDb, -30.0f);
            if (row.minDropDb > 100.0f)
                EXPECT_EQ (outDb, -100.0f);
            else if (row.minDropDb > 0.0f)
                EXPECT_GT (openDb - outDb, row.minDropDb);
            else
                EXPECT_NEAR (outDb, openDb, 0.01f);
            EXPECT_NEAR (meterDb, row.meterDb, 0.01f);
        }
    }
}

TEST_F (AtmosphereSendsTest, DelayDuckerListensToTheVoiceWithItsReverbReturn)
{
    // A short loud phrase, then silence: the voice alone falls below the ducking range within
    // about 0.2 s, but a long reverb return keeps sounding in the buffer the delay ducks under.
    auto duckingAfterThePhrase = [] (float reverbAmount)
    {
        auto p = atmosphereOnly ({{"atmosphere_reverb_amount", reverbAmount},
                                  {"atmosphere_reverb_decay", 10.0f},
                                  {"atmosphere_delay_amount", 100.0f},
                                  {"atmosphere_delay_ducking", 100.0f}});
        auto voice = test::noise ((int)(1.5 * fs), 0.5f);
        std::fill (voice.begin() + (int)(0.3 * fs), voice.end(), 0.0f);
        test::render (*p, test::toStereo (voice), block);
        return p->getDelayDuckingDb();
    };

    EXPECT_EQ (duckingAfterThePhrase (0.0f), 0.0f);
    EXPECT_LT (duckingAfterThePhrase (100.0f), -1.0f);
}

TEST_F (AtmosphereSendsTest, SilentReturnsLeaveTheVoiceUntouchedWhileTheSendsRun)
{
    // Amounts at 0: both effects run and their meters show it, but nothing of them is heard.
    auto p = atmosphereOnly ({{"atmosphere_reverb_amount", 0.0f}, {"atmosphere_delay_amount", 0.0f}});
    const auto input = test::toStereo (test::harmonicTone (220.0, fs, (int)fs, 0.4f));
    const auto out = test::render (*p, input, block);

    const int latency = p->getLatencySamples();
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i + latency < input.getNumSamples(); ++i)
            ASSERT_EQ (out.getSample (ch, i + latency), input.getSample (ch, i)) << ch << "/" << i;
    EXPECT_GT (p->getReverbSendInDb(), -20.0f);
    EXPECT_GT (p->getReverbSendOutDb(), -60.0f);
    EXPECT_GT (p->getDelaySendInDb(), -20.0f);
    EXPECT_GT (p->getDelaySendOutDb(), -20.0f);
}
