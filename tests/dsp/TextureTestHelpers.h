#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace texture_test
{
// Runs fn over consecutive views of the buffer, blockSize samples at a time (the last may be
// shorter), as a host hands a module its blocks.
template <typename Fn>
void processInBlocks (juce::AudioBuffer<float>& buffer, int blockSize, Fn&& fn)
{
    for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
    {
        const int n = std::min (blockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, n);
        fn (view);
    }
}

inline juce::AudioBuffer<float> stereoOf (const std::vector<float>& left, const std::vector<float>& right)
{
    juce::AudioBuffer<float> b (2, (int)left.size());
    b.copyFrom (0, 0, left.data(), (int)left.size());
    b.copyFrom (1, 0, right.data(), (int)right.size());
    return b;
}

inline float maxAbsDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    float d = 0.0f;
    for (int ch = 0; ch < std::min (a.getNumChannels(), b.getNumChannels()); ++ch)
        for (int i = 0; i < std::min (a.getNumSamples(), b.getNumSamples()); ++i)
            d = std::max (d, std::abs (a.getSample (ch, i) - b.getSample (ch, i)));
    return d;
}

// Impulse train: one unit impulse every spacing samples from first on.
inline std::vector<float> impulseTrain (int numSamples, int first, int spacing)
{
    std::vector<float> x ((size_t)numSamples, 0.0f);
    for (int i = first; i < numSamples; i += spacing)
        x[(size_t)i] = 1.0f;
    return x;
}

// For each impulse of such a train, the lag of its echo: the centroid of |y| strictly after
// the impulse and before the next one, minus the impulse's position. Impulses whose window
// runs past the end are left out.
inline std::vector<double> echoLags (const std::vector<float>& y, int first, int spacing)
{
    std::vector<double> lags;
    for (int p = first; p + spacing <= (int)y.size(); p += spacing)
    {
        double weight = 0.0, moment = 0.0;
        for (int i = p + 1; i < p + spacing; ++i)
        {
            weight += std::abs (y[(size_t)i]);
            moment += std::abs (y[(size_t)i]) * (i - p);
        }
        lags.push_back (weight > 0.0 ? moment / weight : 0.0);
    }
    return lags;
}

// What a misbehaving host or a damaged saved state can put into a parameter.
constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();

constexpr double allRates[] = {22050.0, 32000.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0};
} // namespace texture_test
