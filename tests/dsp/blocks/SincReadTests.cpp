#include <gtest/gtest.h>

#include "dsp/blocks/SincRead.h"

#include <cmath>

// A sine read between its samples, at fractions across the sample and frequencies up to a fifth
// of the rate, comes out within -76 dB of its true value there; a constant reads as itself.
TEST (SincRead, ReadsBetweenSamplesAsTheSignalWas)
{
    const auto& table = dsp::sincRead::table();
    constexpr int taps = dsp::sincRead::taps, before = dsp::sincRead::tapsBefore;
    for (const double cycles : {0.0, 0.02, 0.1, 0.14, 0.2})
        for (const float fraction : {0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 0.999f})
            for (const double phase : {0.0, 1.0, 2.5})
            {
                float x[taps];
                for (int k = 0; k < taps; ++k)
                    x[k] = (float)std::cos (2.0 * M_PI * cycles * (k - before) + phase);
                const double truth = std::cos (2.0 * M_PI * cycles * fraction + phase);
                dsp::sincRead::Weights weights;
                dsp::sincRead::weightsAt (table, fraction, weights);
                const float read = dsp::sincRead::apply (weights, x);
                EXPECT_LT (20.0 * std::log10 (std::abs (read - truth) + 1.0e-12), -76.0)
                    << cycles << " cycles per sample, fraction " << fraction << ", phase " << phase;
            }
}
