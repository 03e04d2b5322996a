/*
 * Runs up to two channels through five biquad sections (low cut, high cut, then low, mid and high
 * peaks) and an optional tanh drive, with one set of filter states per channel. Each setter stores
 * a clamped value and calls startGlide, which publishes the settings for readers on other threads.
 * Until a block has run, the change is designed at once; after that the sections glide from the
 * shape now heard to the new one over glideLength samples, in steps of glideStep whose
 * coefficients are interpolated sample by sample. getSettings reads the published values through a
 * sequence count, and the magnitude response is built from the same coefficient makers the audio
 * path uses.
 */
#include "dsp/filters/CharacterEqualizer.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/Simd.h"

#include <cmath>
#include <thread>
#include <type_traits>

namespace
{
// Knob range before the curve's multipliers, so a band can go further: Crestline's high band at
// +12 dB becomes 12 * 1.35 = 16.2 dB.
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

// An out-of-range index falls back to curve 0 rather than clamping, so 9 or -1 both give Natural
// Balance.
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
    // Designed and published with the default rate, so the sections and getSettings are valid
    // before prepare.
    designAll();
    publishSettings();
    reset();
}

void CharacterEqualizer::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    // A non-finite or non-positive rate falls back to 44100 Hz.
    sampleRate =
        (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;
    // A low cut swept down past a low voice in less lifts it above its level for a moment.
    glideLength = juce::jmax (glideStep, static_cast<int> (std::lround (0.1 * sampleRate)));
    // Published before reset designs the sections, so readers see the new rate together with the
    // curves it shapes.
    publishSettings();
    reset();
}

// Clearing running makes the next knob change design at once, and designAll lands on the settings'
// shape, dropping any glide that was under way.
void CharacterEqualizer::reset() noexcept
{
    for (auto& state : channelStates)
        state = {};
    running = false;
    glideLeft = 0;
    stepDone = 0;
    designAll();
}

// glideNow and drive take the settled shape, so a later glide starts from what is heard now.
void CharacterEqualizer::designAll() noexcept
{
    updateLowBand();
    updateMidBand();
    updateHighBand();
    updateLowCut();
    updateHighCut();
    glideNow = shapeOf (current());
    drive = glideNow.drive;
}

// glideFrom is the shape heard at this moment, even mid-glide, so a knob moved during a glide
// turns the glide round from where it is and restarts the full glideLength.
void CharacterEqualizer::startGlide() noexcept
{
    publishSettings();
    if (!running)
    {
        designAll();
        return;
    }
    glideFrom = glideNow;
    glideLeft = glideLength;
}

// Called once at the start of each glide step; the target is read again from current(), so it
// always heads for the latest settings.
void CharacterEqualizer::advanceGlide() noexcept
{
    glideLeft = juce::jmax (0, glideLeft - glideStep);
    if (glideLeft == 0)
    {
        // The glide ends on exactly the sections the settings give.
        designAll();
        return;
    }
    // t rises from glideStep / glideLength towards 1; the step that reaches 0 goes through
    // designAll instead, so no rounding is left in the sections.
    const auto t = 1.0f - static_cast<float> (glideLeft) / static_cast<float> (glideLength);
    glideNow = between (glideFrom, shapeOf (current()), t);
    assign (lowBandCoefficients, makePeak (sampleRate, glideNow.bandHz[0], glideNow.bandQ[0], glideNow.bandGainDb[0]));
    assign (midBandCoefficients, makePeak (sampleRate, glideNow.bandHz[1], glideNow.bandQ[1], glideNow.bandGainDb[1]));
    assign (highBandCoefficients, makePeak (sampleRate, glideNow.bandHz[2], glideNow.bandQ[2], glideNow.bandGainDb[2]));
    assign (lowCutCoefficients, juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (
                                    sampleRate, ::dsp::safeFilterFrequency (glideNow.lowCutHz, sampleRate)));
    assign (highCutCoefficients, juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
                                     sampleRate, ::dsp::safeFilterFrequency (glideNow.highCutHz, sampleRate)));
    drive = glideNow.drive;
}

// Frequencies and Qs come from the curve's row, gains are the knobs times its multipliers:
// Clarity's low band at +6 dB becomes 6 * 1.24 = 7.44 dB.
CharacterEqualizer::Shape CharacterEqualizer::shapeOf (const Settings& s) noexcept
{
    const auto curve = getCharacterEqCurve (s.curveIndex);
    return {{curve.lowHz, curve.midHz, curve.highHz},
            {curve.lowQ, curve.midQ, curve.highQ},
            {s.lowGainDb * curve.lowGainMultiplier, s.midGainDb * curve.midGainMultiplier,
             s.highGainDb * curve.highGainMultiplier},
            s.lowCutHz,
            s.highCutHz,
            curve.drive};
}

// Frequencies glide geometrically so a sweep moves evenly in octaves: a mid band from 1000 to 7000
// Hz is at 1000 * sqrt 7, about 2646 Hz, halfway, not 4000 Hz. This needs positive frequencies,
// which the table and the 20 Hz clamp give.
CharacterEqualizer::Shape CharacterEqualizer::between (const Shape& a, const Shape& b, float t) noexcept
{
    const auto straight = [t] (float x, float y) { return x + t * (y - x); };
    const auto logScale = [t] (float x, float y) { return x * std::pow (y / x, t); };
    Shape s;
    for (size_t i = 0; i < 3; ++i)
    {
        s.bandHz[i] = logScale (a.bandHz[i], b.bandHz[i]);
        s.bandQ[i] = straight (a.bandQ[i], b.bandQ[i]);
        s.bandGainDb[i] = straight (a.bandGainDb[i], b.bandGainDb[i]);
    }
    s.lowCutHz = logScale (a.lowCutHz, b.lowCutHz);
    s.highCutHz = logScale (a.highCutHz, b.highCutHz);
    s.drive = straight (a.drive, b.drive);
    return s;
}

// Returns whether a new value was stored; near-equal values count as unchanged, so jitter on a
// knob starts no glide.
bool CharacterEqualizer::storeIfChanged (float& stored, float value) noexcept
{
    // A NaN slips through clamping and would poison the filter state for good: keep the old value.
    if (std::isnan (value) || juce::approximatelyEqual (stored, value))
        return false;

    stored = value;
    return true;
}

// The index is made valid first, so asking for -1 while on curve 0 changes nothing and returns
// false.
bool CharacterEqualizer::setCurve (int index) noexcept
{
    index = validCurve (index);

    if (index == curveIndex)
        return false;

    curveIndex = index;
    startGlide();
    return true;
}

bool CharacterEqualizer::setLowGain (float db) noexcept
{
    if (!storeIfChanged (lowGainDb, juce::jlimit (minGainDb, maxGainDb, db)))
        return false;

    startGlide();
    return true;
}

bool CharacterEqualizer::setMidGain (float db) noexcept
{
    if (!storeIfChanged (midGainDb, juce::jlimit (minGainDb, maxGainDb, db)))
        return false;

    startGlide();
    return true;
}

bool CharacterEqualizer::setHighGain (float db) noexcept
{
    if (!storeIfChanged (highGainDb, juce::jlimit (minGainDb, maxGainDb, db)))
        return false;

    startGlide();
    return true;
}

bool CharacterEqualizer::setLowCutHz (float hz) noexcept
{
    if (!storeIfChanged (lowCutHz, juce::jlimit (20.0f, 20000.0f, hz)))
        return false;

    startGlide();
    return true;
}

bool CharacterEqualizer::setHighCutHz (float hz) noexcept
{
    if (!storeIfChanged (highCutHz, juce::jlimit (20.0f, 20000.0f, hz)))
        return false;

    startGlide();
    return true;
}

// tanh (x d) / d has slope 1 at zero, so quiet signals pass at their level while the output stays
// within 1 / d: at the drive of 3 that is 0.333.
float CharacterEqualizer::applyDrive (float x, float drive) noexcept
{
    return drive <= 0.0f ? x : std::tanh (x * drive) / drive;
}

void CharacterEqualizer::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed || context.getOutputBlock().getNumSamples() == 0 ||
        context.getOutputBlock().getNumChannels() == 0)
        return;

    running = true;
    auto& block = context.getOutputBlock();
    const auto numSamples = (int)block.getNumSamples();
    // Channels past the second are left untouched.
    const auto numChannels = juce::jmin ((int)block.getNumChannels(), 2);
    auto* left = block.getChannelPointer (0);
    auto* right = numChannels > 1 ? block.getChannelPointer (1) : nullptr;

    for (int done = 0; done < numSamples;)
    {
        int count = numSamples - done;
        // A glide step that has begun is always finished, even once glideLeft is 0, and a run
        // never crosses a step's end, so steps fall at the same samples whatever the host's block
        // sizes.
        if (glideLeft > 0 || stepDone > 0)
        {
            count = juce::jmin (count, glideStep - stepDone);
            processGlidingRun (left + done, right != nullptr ? right + done : nullptr, numChannels, count);
        }
        else
        {
            processRun (left + done, right != nullptr ? right + done : nullptr, numChannels, count);
        }
        done += count;
    }
}

void CharacterEqualizer::readStepEnd (std::array<::dsp::BiquadCoefficients, 5>& into) const noexcept
{
    using ::dsp::BiquadCoefficients;
    into = {BiquadCoefficients (lowCutCoefficients), BiquadCoefficients (highCutCoefficients),
            BiquadCoefficients (lowBandCoefficients), BiquadCoefficients (midBandCoefficients),
            BiquadCoefficients (highBandCoefficients)};
}

// At a step's first sample the coefficients and drive are read before and after advanceGlide,
// giving the step's two ends; stepDone carries a step split across blocks into the next call.
void CharacterEqualizer::processGlidingRun (float* left, float* right, int numChannels, int numSamples) noexcept
{
    if (stepDone == 0)
    {
        readStepEnd (stepFrom);
        stepDriveFrom = drive;
        advanceGlide();
        readStepEnd (stepTo);
    }

    // Section by section over the run: the same sums as sample by sample through all five.
    for (int ch = 0; ch < numChannels; ++ch)
    {
        // The second pass takes the right channel, which process only asks for when it is not
        // null.
        auto* x = ch == 0 ? left : right;
        auto& s = channelStates[static_cast<size_t> (ch)];
        ::dsp::BiquadRun* sections[] = {&s.lowCut, &s.highCut, &s.low, &s.mid, &s.high};
        for (size_t k = 0; k < 5; ++k)
            ::dsp::processGliding (*sections[k], stepFrom[k], stepTo[k], x, numSamples, stepDone, glideStep);
        // The drive ramps linearly from its value at the step's start, so a glide between two
        // undriven curves skips the shaper entirely.
        if (stepDriveFrom > 0.0f || drive > 0.0f)
            for (int i = 0; i < numSamples; ++i)
            {
                // Sample i's share of the step, counted from 1, so the step's last sample has the
                // end drive exactly.
                const float t = static_cast<float> (stepDone + i + 1) / static_cast<float> (glideStep);
                x[i] = applyDrive (x[i], stepDriveFrom + t * (drive - stepDriveFrom));
            }
    }
    // Wraps to 0 at the step's end, so the next run starts a new step.
    stepDone = (stepDone + numSamples) % glideStep;
}

MIVORA_TARGET_CLONES_AVX2 void CharacterEqualizer::processRun (float* left, float* right, int numChannels,
                                                               int numSamples) noexcept
{
    // Read once, so one run is shaped at one drive throughout.
    const auto driveNow = drive;

    // Coefficients read once per run.
    const ::dsp::BiquadCoefficients lowCut (lowCutCoefficients), highCut (highCutCoefficients),
        low (lowBandCoefficients), mid (midBandCoefficients), high (highBandCoefficients);

    if (numChannels == 1)
    {
        // The mono path filters a local copy of the state and writes it back once at the end.
        auto s = channelStates[0];
        for (int i = 0; i < numSamples; ++i)
        {
            auto y = s.lowCut.processSample (lowCut, left[i]);
            y = s.highCut.processSample (highCut, y);
            y = s.low.processSample (low, y);
            y = s.mid.processSample (mid, y);
            y = s.high.processSample (high, y);
            left[i] = applyDrive (y, driveNow);
        }
        channelStates[0] = s;
        return;
    }

    // Stereo: both channels share each filter instruction, and the first four sections go
    // through the run side by side; the drive works on each channel alone.
    using ::dsp::StereoBiquadCoefficients, ::dsp::StereoBiquadRun, ::dsp::StereoSample;
    auto& l = channelStates[0];
    auto& r = channelStates[1];
    ::dsp::processStereoChainOfFour ({lowCut, highCut, low, mid}, {&l.lowCut, &l.highCut, &l.low, &l.mid},
                                     {&r.lowCut, &r.highCut, &r.low, &r.mid}, left, right, numSamples);
    const StereoBiquadCoefficients highBoth (high);
    StereoBiquadRun highState (l.high, r.high);

    // Instantiated twice through std::false_type and std::true_type, so the undriven loop has no
    // drive branch inside it.
    auto run = [&] (auto driven)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto y = highState.processSample (highBoth, StereoSample::load (left + i, right + i));

            if constexpr (decltype (driven)::value)
            {
                left[i] = applyDrive (y.left(), driveNow);
                right[i] = applyDrive (y.right(), driveNow);
            }
            else
            {
                y.store (left + i, right + i);
            }
        }
    };

    // applyDrive() passes the signal through unchanged exactly when the drive is not above zero.
    if (driveNow <= 0.0f)
        run (std::false_type{});
    else
        run (std::true_type{});

    // The high section's stereo state goes back to the channels, ready for the next run or a
    // glide.
    highState.storeTo (l.high, r.high);
}

//==============================================================================
CharacterEqualizer::Biquad CharacterEqualizer::makePeak (double rate, float hz, float q, float gainDb) noexcept
{
    // Gains are clamped to +-12 dB before scaling, so the factor is always positive.
    const auto factor = juce::jmax (1.0e-5f, ::dsp::dbToGain (gainDb));
    // safeFilterFrequency keeps the centre below Nyquist: Crestline's 18 kHz high band lies above
    // the 16 kHz Nyquist of a 32 kHz rate.
    return juce::dsp::IIR::ArrayCoefficients<float>::makePeakFilter (rate, ::dsp::safeFilterFrequency (hz, rate), q,
                                                                     factor);
}

// Builds the whole shape for one band; the audio path and getMagnitudeForFrequency both come
// through here, so the drawn response matches what is heard once a glide ends.
CharacterEqualizer::Biquad CharacterEqualizer::makeBand (const Settings& s, Band band) noexcept
{
    const auto shape = shapeOf (s);
    const auto i = static_cast<size_t> (band);
    return makePeak (s.sampleRate, shape.bandHz[i], shape.bandQ[i], shape.bandGainDb[i]);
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

// Gathers the members into one Settings so the coefficient makers can also work from a published
// copy.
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
    // An odd count marks a write under way; a reader that sees an odd count, or one that changed
    // meanwhile, reads again.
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

// Keeps reading until the count is even and unchanged across all seven loads, so the values
// returned all come from one publishSettings.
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

            // The count is read again after the values; if it moved, a write overlapped the read
            // and the values may mix two settings.
            if (sharedSequence.load (std::memory_order_relaxed) == before)
                return s;
        }

        std::this_thread::yield();
    }
}

// Shows the published settings, which are where a glide is heading, not the shape heard mid-glide.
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
