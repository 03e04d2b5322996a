#include <gtest/gtest.h>

#include "chain/SwitchFade.h"

#include <vector>

// The bypass delay gives the voice back exactly that many samples late, in place or into
// another buffer, over blocks of every length the host may send: shorter than prepared, and
// longer (which takes the sample-by-sample path); blocks only pushed in (nobody wanting them
// delayed) keep the line as processing them would.
TEST (BlockDelay, GivesTheVoiceBackExactlyThatManySamplesLate)
{
    constexpr int maxBlock = 64;
    for (const int delay : {0, 1, 37, 200})
        for (const bool inPlace : {false, true})
            for (const bool pushSome : {false, true})
        {
            SCOPED_TRACE ("delay " + std::to_string (delay) + (inPlace ? " in place" : "") + (pushSome ? " pushed" : ""));
            chain::BlockDelay line;
            line.prepare (200, maxBlock);
            line.setDelay (delay);

            std::vector<std::pair<int, float>> heard;
            int next = 0, block = 0;
            for (const int length : {64, 1, 63, 17, 130, 64, 0, 5, 300, 64, 64, 280, 20})
            {
                const int start = next;
                juce::AudioBuffer<float> in (2, length), out (2, length);
                for (int i = 0; i < length; ++i)
                    for (int ch = 0; ch < 2; ++ch)
                        in.setSample (ch, i, (float)(next + i + 1) * (ch == 0 ? 1.0f : -1.0f));
                next += length;
                if (pushSome && block++ % 2 == 1)
                {
                    line.push (in);
                    continue;
                }
                line.process (in, inPlace ? in : out);
                const auto& result = inPlace ? in : out;
                for (int i = 0; i < length; ++i)
                {
                    ASSERT_EQ (result.getSample (1, i), -result.getSample (0, i));
                    heard.emplace_back (start + i, result.getSample (0, i));
                }
            }

            for (const auto& [i, value] : heard)
                ASSERT_EQ (value, i < delay ? 0.0f : (float)(i - delay + 1)) << i;
        }
}
