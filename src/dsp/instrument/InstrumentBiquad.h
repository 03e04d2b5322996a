#pragma once

#include "dsp/blocks/DspUtils.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

// Second-order filter design for the instrument path, written into coefficient objects that
// already exist. The framework's coefficient makers return a freshly allocated object; these
// fill the one a filter already holds, so a tone or band change on the audio thread allocates
// nothing.
namespace instrumentbiquad
{
using Coefficients = juce::dsp::IIR::Coefficients<float>;
using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

enum class Shape
{
    peak,
    lowShelf,
    highShelf,
    highPass,
    lowPass
};

// A unity second-order section: giving every filter its own second-order storage up front means
// the framework never has to resize filter state when real coefficients arrive.
inline Coefficients::Ptr makeStorage()
{
    return *new Coefficients (1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
}

inline void attach (juce::dsp::IIR::Filter<float>& filter, const Coefficients::Ptr& storage)
{
    filter.coefficients = storage;
    filter.reset();
}

// Shelves and peaks take a linear gain factor. A factor of 0 (the -100 dB floor) would divide by
// zero inside the peak design, so it is held at -100 dB instead: a deep cut, never NaN.
inline void design (Coefficients& target, Shape shape, double sampleRate, float hz, float q = 0.70710678f,
                    float gainFactor = 1.0f)
{
    const double rate = sampleRate > 0.0 ? sampleRate : 44100.0;
    const float frequency = dsp::safeFilterFrequency (hz, rate);
    const float safeQ = std::max (q, 0.025f);
    const float safeGain = std::max (gainFactor, 1.0e-5f);

    switch (shape)
    {
    case Shape::lowShelf:
        target = ArrayCoefficients::makeLowShelf (rate, frequency, safeQ, safeGain);
        break;
    case Shape::highShelf:
        target = ArrayCoefficients::makeHighShelf (rate, frequency, safeQ, safeGain);
        break;
    case Shape::highPass:
        target = ArrayCoefficients::makeHighPass (rate, frequency, safeQ);
        break;
    case Shape::lowPass:
        target = ArrayCoefficients::makeLowPass (rate, frequency, safeQ);
        break;
    case Shape::peak:
    default:
        target = ArrayCoefficients::makePeakFilter (rate, frequency, safeQ, safeGain);
        break;
    }
}
} // namespace instrumentbiquad
