#include "dsp/instrument/InstrumentEqualizer.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/instrument/InstrumentBiquad.h"

#include <cmath>

namespace
{
bool isBandIndex (int band) noexcept
{
    return band >= 0 && band < InstrumentEqualizer::numBands;
}
} // namespace

InstrumentEqualizer::InstrumentEqualizer()
{
    for (auto& band : bands)
    {
        band.coefficients = instrumentbiquad::makeStorage();
        instrumentbiquad::attach (band.filterLeft, band.coefficients);
        instrumentbiquad::attach (band.filterRight, band.coefficients);
    }
}

void InstrumentEqualizer::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    for (auto& band : bands)
        band.dirty = true;
    reset();
}

void InstrumentEqualizer::reset() noexcept
{
    for (auto& band : bands)
    {
        band.filterLeft.reset();
        band.filterRight.reset();
    }
}

void InstrumentEqualizer::setBand (int band, float hz, float q, int type)
{
    if (!isBandIndex (band))
        return;

    hz = juce::jlimit (10.0f, 96000.0f, hz);
    q = juce::jlimit (0.025f, 40.0f, q);
    auto& b = bands[(size_t)band];
    if (hz != b.frequency || q != b.q || type != b.type)
    {
        b.frequency = hz;
        b.q = q;
        b.type = type;
        b.dirty = true;
    }
}

void InstrumentEqualizer::setBandEnabled (int band, bool shouldBeEnabled)
{
    if (isBandIndex (band))
        bands[(size_t)band].enabled = shouldBeEnabled;
}

void InstrumentEqualizer::setBandGain (int band, float db)
{
    // A NaN gain would reach the coefficients and poison the band's filter states for good.
    if (!isBandIndex (band) || std::isnan (db))
        return;

    db = juce::jlimit (-100.0f, 24.0f, db);
    auto& b = bands[(size_t)band];
    if (db != b.gainDb)
    {
        b.gainDb = db;
        b.dirty = true;
    }
}

void InstrumentEqualizer::updateBand (Band& band) noexcept
{
    const auto shape = band.type == 1   ? instrumentbiquad::Shape::lowShelf
                       : band.type == 2 ? instrumentbiquad::Shape::highShelf
                                        : instrumentbiquad::Shape::peak;
    // The band's frequency is kept as tuned; only the designed corner is pulled below Nyquist,
    // so a high shelf at 10 kHz still works (a little lower) at 22.05 kHz.
    instrumentbiquad::design (*band.coefficients, shape, sampleRate, band.frequency, band.q,
                              dsp::dbToGain (band.gainDb));
    band.dirty = false;
}

void InstrumentEqualizer::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed || context.getOutputBlock().getNumSamples() == 0)
        return;

    for (auto& band : bands)
        if (band.enabled && band.dirty)
            updateBand (band);

    auto& block = context.getOutputBlock();
    const int numChannels = juce::jmin ((int)block.getNumChannels(), 2);
    const int numSamples = (int)block.getNumSamples();

    // The bands are in series, so running each over the block in turn equals chaining them per sample.
    for (auto& band : bands)
    {
        if (!band.enabled)
            continue;

        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& filter = ch == 0 ? band.filterLeft : band.filterRight;
            auto* data = block.getChannelPointer ((size_t)ch);
            for (int i = 0; i < numSamples; ++i)
                data[i] = filter.processSample (data[i]);
        }
    }
}
