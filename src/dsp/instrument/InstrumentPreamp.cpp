/*
 * Shapes an instrument signal in a fixed order per sample: an optional tanh drive, then bass, mid
 * and treble tone filters, then a gliding output level, on at most two channels. Each tone band
 * has one coefficient set shared by its left and right filters, so a setter redesigns it once and
 * both channels follow, while each channel's filter keeps its own state. Tone setters redesign
 * right away and only when the clamped value really changes. prepare redesigns all three bands at
 * the new rate and clears filter and level state.
 */
#include "dsp/instrument/InstrumentPreamp.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/instrument/InstrumentBiquad.h"

#include <cmath>

namespace
{
// Tone gains are clamped to -100..+24 dB; the same upper bound caps the output level in
// setLevelDb.
constexpr float minToneDb = -100.0f;
constexpr float maxToneDb = 24.0f;
} // namespace

InstrumentPreamp::InstrumentPreamp()
    : bassCoefficients (instrumentbiquad::makeStorage()), midCoefficients (instrumentbiquad::makeStorage()),
      trebleCoefficients (instrumentbiquad::makeStorage())
{
    instrumentbiquad::attach (bassLeft, bassCoefficients);
    instrumentbiquad::attach (bassRight, bassCoefficients);
    instrumentbiquad::attach (midLeft, midCoefficients);
    instrumentbiquad::attach (midRight, midCoefficients);
    instrumentbiquad::attach (trebleLeft, trebleCoefficients);
    instrumentbiquad::attach (trebleRight, trebleCoefficients);
    // Designs the bands at the default 44.1 kHz rate, so the filters already have a response
    // before prepare sets the real rate.
    updateBass();
    updateMid();
    updateTreble();
}

void InstrumentPreamp::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // A zero or negative rate falls back to 44.1 kHz, keeping filter designs and glide times
    // finite.
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    levelGain.prepare (sampleRate);
    updateBass();
    updateMid();
    updateTreble();
    reset();
}

void InstrumentPreamp::reset() noexcept
{
    for (auto* f : {&bassLeft, &bassRight, &midLeft, &midRight, &trebleLeft, &trebleRight})
        f->reset();
    levelGain.reset();
}

void InstrumentPreamp::setGain (float newGain) noexcept
{
    // NaN leaves the previous drive in place; any other value is clamped to 0..100.
    if (std::isnan (newGain))
        return;
    gain = juce::jlimit (0.0f, 100.0f, newGain);
}

void InstrumentPreamp::setBass (float db) noexcept
{
    if (std::isnan (db))
        return;
    db = juce::jlimit (minToneDb, maxToneDb, db);
    // Redesigns only on a real change, so the same value sent again costs nothing.
    if (!juce::approximatelyEqual (db, bassDb))
    {
        bassDb = db;
        updateBass();
    }
}

void InstrumentPreamp::setMid (float db) noexcept
{
    if (std::isnan (db))
        return;
    db = juce::jlimit (minToneDb, maxToneDb, db);
    if (!juce::approximatelyEqual (db, midDb))
    {
        midDb = db;
        updateMid();
    }
}

void InstrumentPreamp::setTreble (float db) noexcept
{
    if (std::isnan (db))
        return;
    db = juce::jlimit (minToneDb, maxToneDb, db);
    if (!juce::approximatelyEqual (db, trebleDb))
    {
        trebleDb = db;
        updateTreble();
    }
}

void InstrumentPreamp::setLevelDb (float db) noexcept
{
    if (std::isnan (db))
        return;
    // Only the top end is capped, at +24 dB; low values reach dbToGain unchanged.
    levelGain.setTarget (dsp::dbToGain (juce::jmin (db, maxToneDb)));
}

void InstrumentPreamp::updateBass() noexcept
{
    instrumentbiquad::design (*bassCoefficients, instrumentbiquad::Shape::lowShelf, sampleRate, 150.0f, 0.707f,
                              dsp::dbToGain (bassDb));
}

void InstrumentPreamp::updateMid() noexcept
{
    instrumentbiquad::design (*midCoefficients, instrumentbiquad::Shape::peak, sampleRate, 900.0f, 0.7f,
                              dsp::dbToGain (midDb));
}

void InstrumentPreamp::updateTreble() noexcept
{
    instrumentbiquad::design (*trebleCoefficients, instrumentbiquad::Shape::highShelf, sampleRate, 4500.0f, 0.707f,
                              dsp::dbToGain (trebleDb));
}

void InstrumentPreamp::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed || context.getOutputBlock().getNumSamples() == 0)
        return;

    auto& block = context.getOutputBlock();
    const int numChannels = juce::jmin ((int)block.getNumChannels(), 2);
    const int numSamples = (int)block.getNumSamples();
    // Drive 0 skips the tanh entirely, so the signal stays linear before the tone filters.
    const bool drive = gain > 0.0f;
    // Drive 0..100 maps to a tanh slope of 1..15; dividing by it keeps small signals at unity,
    // so more drive means earlier, harder saturation rather than a louder output.
    const float k = gain / 100.0f * 14.0f + 1.0f;
    // For example drive 50 gives k = 8: an input of 0.01 comes out ≈ 0.00998, while 0.5 comes out
    // as tanh(4) / 8 ≈ 0.125.
    const float invK = 1.0f / k;

    juce::dsp::IIR::Filter<float>* bass[] = {&bassLeft, &bassRight};
    juce::dsp::IIR::Filter<float>* mid[] = {&midLeft, &midRight};
    juce::dsp::IIR::Filter<float>* treble[] = {&trebleLeft, &trebleRight};

    auto ramp = levelGain.ramp();
    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = block.getChannelPointer ((size_t)ch);
        // Each channel restarts from the same ramp start, so left and right get an identical level
        // curve.
        ramp = levelGain.ramp();
        for (int i = 0; i < numSamples; ++i)
        {
            float x = data[i];
            if (drive)
                x = std::tanh (k * x) * invK;
            x = bass[ch]->processSample (x);
            x = mid[ch]->processSample (x);
            x = treble[ch]->processSample (x);
            data[i] = x * ramp.getNextValue();
        }
    }
    // Stores where the ramp ended after one block, so the next block continues the glide instead
    // of starting it over.
    levelGain.advanceTo (ramp);
    levelGain.markRunning();
}
