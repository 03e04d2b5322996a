#include "dsp/filters/CharacterEqualizer.h"

#include "dsp/blocks/DspUtils.h"

#include <cmath>
#include <thread>
#include <type_traits>

namespace
{
constexpr float minGainDb = -12.0f;
constexpr float maxGainDb = 12.0f;

// low Hz, mid Hz, high Hz, low Q, mid Q, high Q, drive, low x, mid x, high x
constexpr std::array<CharacterEqCurve, CharacterEqualizer::numCurves> curveTable{{
    {180.0f, 1000.0f, 5000.0f, 0.707f, 0.7f, 0.7f, 0.0f, 1.0f, 1.0f, 1.0f}, // Natural Balance
    {200.0f, 1200.0f, 6000.0f, 1.2f, 0.8f, 0.8f, 0.0f, 1.0f, 1.0f, 1.0f},   // Transparent
    {180.0f, 7000.0f, 8500.0f, 1.2f, 0.4f, 0.9f, 0.0f, 1.24f, 1.0f, 0.63f}, // Clarity
    {180.0f, 7000.0f, 12000.0f, 0.25f, 1.1f, 1.8f, 0.0f, 1.0f, 1.0f, 1.0f}, // Focus
    {180.0f, 1000.0f, 7500.0f, 0.4f, 0.45f, 1.4f, 0.0f, 1.0f, 1.0f, 1.0f},  // Contour
    {200.0f, 1000.0f, 3500.0f, 0.6f, 0.9f, 0.8f, 1.5f, 1.0f, 1.0f, 1.0f},   // Heritage
    {180.0f, 5900.0f, 18000.0f, 0.2f, 0.3f, 0.5f, 0.0f, 1.0f, 1.0f, 1.35f}, // Crestline
    {120.0f, 5500.0f, 5500.0f, 0.15f, 0.3f, 0.3f, 3.0f, 1.0f, 1.0f, 1.0f},  // Amber Glow
}};

int validCurve (int index) noexcept
{
    return (index >= 0 && index < CharacterEqualizer::numCurves) ? index : 0;
}
} // namespace

CharacterEqCurve getCharacterEqCurve (int index) noexcept
{
    return curveTable[static_cast<size_t> (validCurve (index))];
}

CharacterEqualizer::CharacterEqualizer()
{
    updateLowBand();
    updateMidBand();
    updateHighBand();
    updateLowCut();
    updateHighCut();
    publishSettings();
    reset();
}

void CharacterEqualizer::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate =
        (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;
    updateLowBand();
    updateMidBand();
    updateHighBand();
    updateLowCut();
    updateHighCut();
    publishSettings();
    reset();
}

void CharacterEqualizer::reset() noexcept
{
    for (auto& state : channelStates)
        state = {};
}

bool CharacterEqualizer::storeIfChanged (float& stored, float value) noexcept
{
    // A NaN slips through clamping and would poison the filter state for good: keep the old value.
    if (std::isnan (value) || juce::approximatelyEqual (stored, value))
        return false;

    stored = value;
    return true;
}

bool CharacterEqualizer::setCurve (int index) noexcept
{
    index = validCurve (index);

    if (index == curveIndex)
        return false;

    curveIndex = index;
    updateLowBand();
    updateMidBand();
    updateHighBand();
    publishSettings();
    return true;
}

bool CharacterEqualizer::setLowGain (float db) noexcept
{
    if (!storeIfChanged (lowGainDb, juce::jlimit (minGainDb, maxGainDb, db)))
        return false;

    updateLowBand();
    publishSettings();
    return true;
}

bool CharacterEqualizer::setMidGain (float db) noexcept
{
    if (!storeIfChanged (midGainDb, juce::jlimit (minGainDb, maxGainDb, db)))
        return false;

    updateMidBand();
    publishSettings();
    return true;
}

bool CharacterEqualizer::setHighGain (float db) noexcept
{
    if (!storeIfChanged (highGainDb, juce::jlimit (minGainDb, maxGainDb, db)))
        return false;

    updateHighBand();
    publishSettings();
    return true;
}

bool CharacterEqualizer::setLowCutHz (float hz) noexcept
{
    if (!storeIfChanged (lowCutHz, juce::jlimit (20.0f, 20000.0f, hz)))
        return false;

    updateLowCut();
    publishSettings();
    return true;
}

bool CharacterEqualizer::setHighCutHz (float hz) noexcept
{
    if (!storeIfChanged (highCutHz, juce::jlimit (20.0f, 20000.0f, hz)))
        return false;

    updateHighCut();
    publishSettings();
    return true;
}

float CharacterEqualizer::applyDrive (float x, float drive) noexcept
{
    return drive <= 0.0f ? x : std::tanh (x * drive) / drive;
}

void CharacterEqualizer::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed || context.getOutputBlock().getNumSamples() == 0 ||
        context.getOutputBlock().getNumChannels() == 0)
        return;

    auto& block = context.getOutputBlock();
    const auto drive = getCharacterEqCurve (curveIndex).drive;
    const auto numSamples = (int)block.getNumSamples();
    const auto numChannels = juce::jmin ((int)block.getNumChannels(), 2);

    // Coefficients read once per block.
    const ::dsp::BiquadCoefficients lowCut (lowCutCoefficients), highCut (highCutCoefficients),
        low (lowBandCoefficients), mid (midBandCoefficients), high (highBandCoefficients);
    auto* left = block.getChannelPointer (0);

    if (numChannels == 1)
    {
        auto s = channelStates[0];
        for (int i = 0; i < numSamples; ++i)
        {
            auto y = s.lowCut.processSample (lowCut, left[i]);
            y = s.highCut.processSample (highCut, y);
            y = s.low.processSample (low, y);
            y = s.mid.processSample (mid, y);
            y = s.high.processSample (high, y);
            left[i] = applyDrive (y, drive);
        }
        channelStates[0] = s;
        return;
    }

    // Stereo: both channels share each filter instruction; the drive works on each channel alone.
    using ::dsp::StereoBiquadCoefficients, ::dsp::StereoBiquadRun, ::dsp::StereoSample;
    auto& l = channelStates[0];
    auto& r = channelStates[1];
    auto* right = block.getChannelPointer (1);
    const StereoBiquadCoefficients lowCutBoth (lowCut), highCutBoth (highCut), lowBoth (low), midBoth (mid),
        highBoth (high);
    StereoBiquadRun lowCutState (l.lowCut, r.lowCut), highCutState (l.highCut, r.highCut), lowState (l.low, r.low),
        midState (l.mid, r.mid), highState (l.high, r.high);

    auto run = [&] (auto driven)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            auto y = lowCutState.processSample (lowCutBoth, StereoSample::load (left + i, right + i));
            y = highCutState.processSample (highCutBoth, y);
            y = lowState.processSample (lowBoth, y);
            y = midState.processSample (midBoth, y);
            y = highState.processSample (highBoth, y);

            if constexpr (decltype (driven)::value)
            {
                left[i] = applyDrive (y.left(), drive);
                right[i] = applyDrive (y.right(), drive);
            }
            else
            {
                y.store (left + i, right + i);
            }
        }
    };

    // applyDrive() passes the signal through unchanged exactly when the drive is not above zero.
    if (drive <= 0.0f)
        run (std::false_type{});
    else
        run (std::true_type{});

    lowCutState.storeTo (l.lowCut, r.lowCut);
    highCutState.storeTo (l.highCut, r.highCut);
    lowState.storeTo (l.low, r.low);
    midState.storeTo (l.mid, r.mid);
    highState.storeTo (l.high, r.high);
}

//==============================================================================
CharacterEqualizer::Biquad CharacterEqualizer::makeBand (const Settings& s, Band band) noexcept
{
    const auto curve = getCharacterEqCurve (s.curveIndex);
    const auto hz = band == lowBand ? curve.lowHz : band == midBand ? curve.midHz : curve.highHz;
    const auto q = band == lowBand ? curve.lowQ : band == midBand ? curve.midQ : curve.highQ;
    const auto gainDb = band == lowBand   ? s.lowGainDb * curve.lowGainMultiplier
                        : band == midBand ? s.midGainDb * curve.midGainMultiplier
                                          : s.highGainDb * curve.highGainMultiplier;

    // Gains are clamped to +-12 dB before scaling, so the factor is always positive.
    const auto factor = juce::jmax (1.0e-5f, ::dsp::dbToGain (gainDb));
    return juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (
        s.sampleRate, ::dsp::safeFilterFrequency (hz, s.sampleRate), q, factor);
}

CharacterEqualizer::Biquad CharacterEqualizer::makeLowCut (const Settings& s) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
        s.sampleRate, ::dsp::safeFilterFrequency (s.lowCutHz, s.sampleRate));
}

CharacterEqualizer::Biquad CharacterEqualizer::makeHighCut (const Settings& s) noexcept
{
    return juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
        s.sampleRate, ::dsp::safeFilterFrequency (s.highCutHz, s.sampleRate));
}

void CharacterEqualizer::assign (Coefficients& coefficients, const Biquad& values) noexcept
{
    // In-place assignment into the existing storage: no allocation on the audio thread.
    coefficients = values;
}

void CharacterEqualizer::updateLowBand() noexcept
{
    assign (lowBandCoefficients, makeBand (current(), lowBand));
}
void CharacterEqualizer::updateMidBand() noexcept
{
    assign (midBandCoefficients, makeBand (current(), midBand));
}
void CharacterEqualizer::updateHighBand() noexcept
{
    assign (highBandCoefficients, makeBand (current(), highBand));
}
void CharacterEqualizer::updateLowCut() noexcept
{
    assign (lowCutCoefficients, makeLowCut (current()));
}
void CharacterEqualizer::updateHighCut() noexcept
{
    assign (highCutCoefficients, makeHighCut (current()));
}

CharacterEqualizer::Settings CharacterEqualizer::current() const noexcept
{
    return {sampleRate, curveIndex, lowGainDb, midGainDb, highGainDb, lowCutHz, highCutHz};
}

//==============================================================================
void CharacterEqualizer::publishSettings() noexcept
{
    // Each value is released after the odd count, so a reader that acquires one of them sees
    // that count or a later one when it checks again (no fences: the thread checker reads these).
    const auto sequence = sharedSequence.load (std::memory_order_relaxed);
    sharedSequence.store (sequence + 1, std::memory_order_relaxed);

    sharedSampleRate.store (sampleRate, std::memory_order_release);
    sharedCurve.store (curveIndex, std::memory_order_release);
    sharedLowGain.store (lowGainDb, std::memory_order_release);
    sharedMidGain.store (midGainDb, std::memory_order_release);
    sharedHighGain.store (highGainDb, std::memory_order_release);
    sharedLowCut.store (lowCutHz, std::memory_order_release);
    sharedHighCut.store (highCutHz, std::memory_order_release);

    sharedSequence.store (sequence + 2, std::memory_order_release);
}

CharacterEqualizer::Settings CharacterEqualizer::getSettings() const noexcept
{
    for (;;)
    {
        const auto before = sharedSequence.load (std::memory_order_acquire);

        if ((before & 1u) == 0)
        {
            Settings s;
            s.sampleRate = sharedSampleRate.load (std::memory_order_acquire);
            s.curveIndex = sharedCurve.load (std::memory_order_acquire);
            s.lowGainDb = sharedLowGain.load (std::memory_order_acquire);
            s.midGainDb = sharedMidGain.load (std::memory_order_acquire);
            s.highGainDb = sharedHighGain.load (std::memory_order_acquire);
            s.lowCutHz = sharedLowCut.load (std::memory_order_acquire);
            s.highCutHz = sharedHighCut.load (std::memory_order_acquire);

            if (sharedSequence.load (std::memory_order_relaxed) == before)
                return s;
        }

        std::this_thread::yield();
    }
}

double CharacterEqualizer::getMagnitudeForFrequency (double hz) const
{
    return getMagnitudeForFrequency (getSettings(), hz);
}

double CharacterEqualizer::getMagnitudeForFrequency (const Settings& settings, double hz)
{
    // The very coefficients the audio path would compute for these settings.
    const auto f = juce::jlimit (0.0, settings.sampleRate * 0.5, hz);
    double magnitude = 1.0;

    for (const auto& values : {makeBand (settings, lowBand), makeBand (settings, midBand),
                               makeBand (settings, highBand), makeLowCut (settings), makeHighCut (settings)})
        magnitude *= Coefficients (values).getMagnitudeForFrequency (f, settings.sampleRate);

    return magnitude;
}
