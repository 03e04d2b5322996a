/*
 * Produces the instrument reverb: each chunk goes through one main reverb whose room size,
 * damping, width and tone come from a per-algorithm table plus the decay control, then through
 * high- and low-pass filters the algorithm uses, then an algorithm-specific stage (slap echo,
 * pitch-shifted layer, second reverb, envelope fade-in, sample-hold with noise, or slow delay
 * drift). process cuts the host block into pieces no longer than the prepared block size so the
 * scratch buffers always fit, and processChunk runs the chain on each piece. Setters clamp, skip
 * unchanged values and call configureAlgorithm, which maps decay and the three percent parameters
 * onto whatever the current algorithm uses. Switching algorithm clears every stage's state except
 * the main reverb's.
 */
#include "dsp/instrument/InstrumentReverb.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/instrument/InstrumentBiquad.h"

#include <cmath>

namespace
{
// One row per algorithm, indexed by the algorithm number; the two tone values are passed in dB to
// the main reverb's setToneShift.
struct AlgorithmSettings
{
    float roomBase, roomPerDecay, damping, width, toneLowDb, toneHighDb;
};

// Room size = base + slope × decay (0..1), then the fixed character of each algorithm.
constexpr AlgorithmSettings algorithmSettings[InstrumentReverb::numAlgorithms] = {
    {0.15f, 0.40f, 0.50f, 0.75f, 0.0f, 0.0f},  // Room
    {0.55f, 0.43f, 0.30f, 1.00f, 0.0f, 0.0f},  // Hall
    {0.35f, 0.40f, 0.15f, 0.50f, -2.0f, 2.0f}, // Plate
    {0.15f, 0.30f, 0.15f, 0.30f, -4.0f, 2.0f}, // Spring
    {0.50f, 0.40f, 0.30f, 1.00f, 0.0f, 0.0f},  // Shimmer
    {0.70f, 0.30f, 0.10f, 1.00f, 0.0f, -2.0f}, // Cloud
    {0.70f, 0.30f, 0.20f, 1.00f, 0.0f, 0.0f},  // Bloom
    {0.50f, 0.35f, 0.30f, 0.90f, 0.0f, 0.0f},  // Swell
    {0.30f, 0.40f, 0.50f, 0.60f, 2.0f, -6.0f}, // Lofi
};

constexpr float twoPi = juce::MathConstants<float>::twoPi;
// The drift stage's sine runs at 0.3 Hz, one full sweep about every 3.3 seconds.
constexpr float driftHz = 0.3f;

// The setters drop NaN before clamping: one would otherwise reach the filters and the drift
// stage's read position.
float clampPercent (float value) noexcept
{
    return juce::jlimit (0.0f, 100.0f, value);
}
} // namespace

//==============================================================================
void InstrumentReverb::Modulator::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Room for the deepest drift (3 ms each side of centre) plus the fixed 2-sample offset.
    const int length = juce::jmax (8, 2 * (int)std::ceil (0.003 * sampleRate) + 16);
    // At 48 kHz the length is 2 × 144 + 16 = 304, a 303-sample maximum, while the deepest read is
    // 2 × 144 + 2 = 290 samples.
    lines.setMaximumDelayInSamples (length - 1);
    lines.prepare ({sampleRate, 512, 2});
    prepared = true;
    reset();
}

void InstrumentReverb::Modulator::reset() noexcept
{
    lines.reset();
    phaseLeft = 0.0f;
    // The right channel starts a quarter cycle ahead, so the two channels drift out of step.
    phaseRight = juce::MathConstants<float>::halfPi;
}

void InstrumentReverb::Modulator::process (juce::AudioBuffer<float>& buffer, int numChannels, float depth) noexcept
{
    // A depth of 0.01 samples or less leaves the signal untouched.
    if (depth <= 0.01f || !prepared)
        return;

    // At 48 kHz this is 2π × 0.3 / 48000 ≈ 3.9e-5 radians per sample.
    const float increment = (float)(twoPi * driftHz / sampleRate);
    float* phases[] = {&phaseLeft, &phaseRight};
    const int numSamples = buffer.getNumSamples();

    for (int i = 0; i < numSamples; ++i)
    {
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& phase = *phases[ch];
            // Written before the read: the delay counts from the sample just taken in.
            lines.pushSample (ch, buffer.getSample (ch, i));
            // The read delay swings between 2 and 2 × depth + 2 samples around depth + 2; with
            // depth 72 it moves from 2 to 146 samples.
            buffer.setSample (ch, i, lines.popSample (ch, std::sin (phase) * depth + depth + 2.0f));

            phase += increment;
            // Wrapping keeps the phase small so the float sine stays precise over long runs.
            if (phase > twoPi)
                phase -= twoPi;
        }
    }
}

//==============================================================================
InstrumentReverb::InstrumentReverb()
    : highPassCoefficients (instrumentbiquad::makeStorage()), lowPassCoefficients (instrumentbiquad::makeStorage())
{
    instrumentbiquad::attach (highPassLeft, highPassCoefficients);
    instrumentbiquad::attach (highPassRight, highPassCoefficients);
    instrumentbiquad::attach (lowPassLeft, lowPassCoefficients);
    instrumentbiquad::attach (lowPassRight, lowPassCoefficients);
}

void InstrumentReverb::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate = processSpec.sampleRate > 0.0 ? processSpec.sampleRate : 44100.0;
    maxBlockSize = juce::jmax (1, (int)processSpec.maximumBlockSize);

    const juce::dsp::ProcessSpec stereo{sampleRate, (juce::uint32)maxBlockSize, 2};
    mainReverb.prepare (stereo);
    cloudReverb.prepare (stereo);
    shimmerShifter.prepare ({sampleRate, static_cast<juce::uint32> (std::max (maxBlockSize, 1)), 2});

    // The cloud layer's reverb settings are fixed here; only its share of the mix follows param3.
    cloudReverb.setRoomSize (0.9f);
    cloudReverb.setDamping (0.25f);
    cloudReverb.setWidth (1.0f);
    cloudReverb.setToneShift (0.0f, -1.5f);

    cloudBuffer.setSize (2, maxBlockSize);
    shimmerBuffer.setSize (2, maxBlockSize);

    modulator.prepare (sampleRate);

    // At 48 kHz the slap is round(336) = 336 samples; the line allows a few samples more.
    springDelay = juce::jmax (1, juce::roundToInt (0.007 * sampleRate));
    springLine.setMaximumDelayInSamples (springDelay + 3);
    springLine.prepare ({sampleRate, (juce::uint32)maxBlockSize, 2});
    springLine.setDelay ((float)springDelay);

    // The level follower rises with a 5 ms time constant and falls with a 300 ms one.
    envelopeAttack = dsp::smoothingCoefficient (0.005, sampleRate);
    envelopeRelease = dsp::smoothingCoefficient (0.3, sampleRate);
    envelopeBuffer.setSize (1, maxBlockSize);
    peakBuffer.setSize (1, maxBlockSize);
    resetEnvelope();

    // Runs after the rate is known, so the filters and envelope rise time are designed at the new
    // rate before the state is cleared.
    configureAlgorithm();
    reset();
}

void InstrumentReverb::resetEnvelope() noexcept
{
    // Starting at -100 dB and armed makes the first loud note count as an onset; envelope 1 means
    // full gain until then.
    envelopeLevelDb = -100.0f;
    envelope = 1.0f;
    envelopeArmed = true;
}

void InstrumentReverb::resetAlgorithmState() noexcept
{
    cloudReverb.reset();
    shimmerShifter.reset();
    for (auto* f : {&highPassLeft, &highPassRight, &lowPassLeft, &lowPassRight})
        f->reset();
    modulator.reset();
    springLine.reset();
    resetEnvelope();
    // Zero counters make the sample-hold take a fresh sample on the very next input.
    holdCounters = {};
}

void InstrumentReverb::reset() noexcept
{
    mainReverb.reset();
    resetAlgorithmState();
    envelopeBuffer.clear();
    heldSamples = {};
}

void InstrumentReverb::setAlgorithm (int newAlgorithm) noexcept
{
    // An out-of-range index selects the nearest end of the table.
    newAlgorithm = juce::jlimit (0, (int)numAlgorithms - 1, newAlgorithm);
    if (newAlgorithm == algorithm)
        return;

    algorithm = newAlgorithm;
    // The main reverb keeps ringing across the switch; the stages that belong to the old
    // algorithm must not leak stale echoes or envelopes into the new one.
    resetAlgorithmState();
    configureAlgorithm();
}

void InstrumentReverb::setDecay (float newDecay) noexcept
{
    if (std::isnan (newDecay))
        return;
    newDecay = clampPercent (newDecay);
    if (!juce::approximatelyEqual (newDecay, decay))
    {
        decay = newDecay;
        configureAlgorithm();
    }
}

void InstrumentReverb::setParam1 (float value) noexcept
{
    if (std::isnan (value))
        return;
    value = clampPercent (value);
    if (!juce::approximatelyEqual (value, param1))
    {
        param1 = value;
        configureAlgorithm();
    }
}

void InstrumentReverb::setParam2 (float value) noexcept
{
    if (std::isnan (value))
        return;
    value = clampPercent (value);
    if (!juce::approximatelyEqual (value, param2))
    {
        param2 = value;
        configureAlgorithm();
    }
}

void InstrumentReverb::setParam3 (float value) noexcept
{
    if (std::isnan (value))
        return;
    value = clampPercent (value);
    if (!juce::approximatelyEqual (value, param3))
    {
        param3 = value;
        configureAlgorithm();
    }
}

void InstrumentReverb::configureAlgorithm() noexcept
{
    const auto& settings = algorithmSettings[algorithm];
    const float d = decay / 100.0f;

    // For example Hall at decay 100 gives 0.55 + 0.43 = 0.98, and Room at decay 50 gives 0.15 +
    // 0.20 = 0.35.
    mainReverb.setRoomSize (juce::jlimit (0.0f, 1.0f, settings.roomBase + settings.roomPerDecay * d));
    mainReverb.setDamping (settings.damping);
    mainReverb.setWidth (settings.width);
    mainReverb.setToneShift (settings.toneLowDb, settings.toneHighDb);

    // The pitch-shifted layer is blended with the reverb later, in processChunk, by param3.
    if (algorithm == shimmer)
        shimmerShifter.setMixFraction (1.0f);

    // Fade-in time after a phrase onset: Bloom 50..3000 ms, Swell 20..1500 ms.
    if (algorithm == bloom || algorithm == swell)
    {
        const float riseMs = algorithm == bloom ? 50.0f + 29.5f * param3 : 20.0f + 14.8f * param3;
        // At 48 kHz a Swell with param3 0 rises over 20 ms = 960 samples, an increment of about
        // 0.00104 per sample.
        envelopeIncrement = 1.0f / juce::jmax (1.0f, (float)(riseMs * sampleRate / 1000.0));
    }

    // Lofi uses param1 as a hold length of 1..20 samples (1 at 0, 20 at 100); every other
    // algorithm uses it as a high-pass corner from 20 Hz to 1 kHz, about 141 Hz at 50.
    if (algorithm == lofi)
        holdFactor = juce::jmax (1, juce::roundToInt (1.0f + 0.19f * param1));
    else
        instrumentbiquad::design (*highPassCoefficients, instrumentbiquad::Shape::highPass, sampleRate,
                                  20.0f * std::pow (50.0f, param1 / 100.0f));

    // param2 is a shift of 0..24 semitones for Shimmer, a noise level of up to 0.125 for Lofi and
    // the low-pass corner for the rest.
    if (algorithm == shimmer)
        shimmerShifter.setSemitones (0.24f * param2);
    else if (algorithm == lofi)
        noiseAmount = param2 / 100.0f * 0.125f;
    else
        // 800 Hz .. 18 kHz; the design keeps the corner below 0.45 × the rate, so 18 kHz stays
        // a stable low-pass at 22.05 and 32 kHz.
        instrumentbiquad::design (*lowPassCoefficients, instrumentbiquad::Shape::lowPass, sampleRate,
                                  800.0f * std::pow (22.5f, param2 / 100.0f));

    // Depth is in samples, up to 3 ms; it is updated only for the algorithms that run the drift
    // stage.
    if (algorithm == room || algorithm == hall || algorithm == plate || algorithm == lofi)
        modulationDepth = (float)(sampleRate * 0.003) * param3 / 100.0f;
}

//==============================================================================
void InstrumentReverb::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const int numChannels = juce::jmin ((int)block.getNumChannels(), 2);
    const int numSamples = (int)block.getNumSamples();
    // A bypassed or empty block is left as it is.
    if (context.isBypassed || numChannels == 0 || numSamples == 0 || maxBlockSize == 0)
        return;

    // A mono block leaves the second pointer null; numChannels is then 1, so it is never read.
    float* channels[2] = {block.getChannelPointer (0), numChannels > 1 ? block.getChannelPointer (1) : nullptr};

    // Work in pieces no longer than the prepared block, so the scratch buffers always fit.
    for (int start = 0; start < numSamples; start += maxBlockSize)
    {
        const int length = juce::jmin (maxBlockSize, numSamples - start);
        // The chunk refers to the host block's own memory at an offset, so processing it writes
        // straight into the block.
        juce::AudioBuffer<float> chunk (channels, numChannels, start, length);
        processChunk (chunk, numChannels);
    }
}

void InstrumentReverb::followEnvelope (const juce::AudioBuffer<float>& input, int numChannels) noexcept
{
    const int numSamples = input.getNumSamples();
    auto* peaks = peakBuffer.getWritePointer (0);
    auto* gains = envelopeBuffer.getWritePointer (0);

    for (int i = 0; i < numSamples; ++i)
    {
        // The peak of both channels drives the envelope, so a note on either side counts.
        float p = std::abs (input.getSample (0, i));
        if (numChannels > 1)
            p = juce::jmax (p, std::abs (input.getSample (1, i)));
        peaks[i] = p;

        // Silence is floored at -100 dB, which also keeps log10 away from zero.
        const float level = p > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (p)) : -100.0f;
        const float c = level > envelopeLevelDb ? envelopeAttack : envelopeRelease;
        // Each sample moves the level a fraction (1 − c) of the way toward the new reading.
        envelopeLevelDb = (envelopeLevelDb - level) * c + level;

        // A phrase onset (loud after having gone quiet) restarts the fade-in from silence.
        if (envelopeArmed && envelopeLevelDb > -40.0f)
        {
            envelope = 0.0f;
            envelopeArmed = false;
        }
        else if (envelopeLevelDb < -50.0f)
        {
            envelopeArmed = true;
        }

        // After an onset the gain climbs by envelopeIncrement per sample until it reaches 1; the
        // per-sample gains are applied later, after the main reverb.
        envelope = juce::jmin (envelope + envelopeIncrement, 1.0f);
        gains[i] = envelope;
    }
}

void InstrumentReverb::processSpring (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    // Spring uses param3 as the echo amount; at 100 the output is half reverb, half echo.
    const float amount = param3 / 100.0f;
    if (amount <= 0.001f)
        return;

    // One slap echo 7 ms behind, no feedback: at most half the mix.
    const float t = amount * 0.5f;
    const int numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            // Read before the write: the echo is springDelay whole samples back.
            const float echo = springLine.popSample (ch);
            springLine.pushSample (ch, data[i]);
            data[i] = (1.0f - t) * data[i] + t * echo;
        }
    }
}

void InstrumentReverb::processLofi (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const int numSamples = buffer.getNumSamples();

    for (int ch = 0; ch < numChannels; ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < numSamples; ++i)
        {
            // Each channel takes one input sample every holdFactor samples and repeats it; with
            // holdFactor 4, inputs 0, 4, 8 and so on are kept. The counters persist between
            // chunks, so a hold runs across chunk boundaries.
            if (holdCounters[(size_t)ch] < 1)
            {
                heldSamples[(size_t)ch] = data[i];
                holdCounters[(size_t)ch] = holdFactor;
            }
            data[i] = heldSamples[(size_t)ch];
            --holdCounters[(size_t)ch];
        }
    }

    if (noiseAmount > 0.0001f)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                data[i] += (2.0f * random.nextFloat() - 1.0f) * noiseAmount;
        }

    // Lofi also gets the slow delay drift, after the hold and noise.
    modulator.process (buffer, numChannels, modulationDepth);
}

void InstrumentReverb::processChunk (juce::AudioBuffer<float>& buffer, int numChannels) noexcept
{
    const int numSamples = buffer.getNumSamples();

    // The envelope follows the dry input before the main reverb, and its gains are applied to the
    // wet output in the bloom and swell case below.
    if (algorithm == bloom || algorithm == swell)
        followEnvelope (buffer, numChannels);

    {
        juce::dsp::AudioBlock<float> block (buffer);
        mainReverb.process (juce::dsp::ProcessContextReplacing<float> (block));
    }

    // Lofi never designs the high-pass, and Shimmer never designs the low-pass, so their filters
    // are skipped rather than run with coefficients left from another algorithm.
    if (algorithm != lofi)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& filter = ch == 0 ? highPassLeft : highPassRight;
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                data[i] = filter.processSample (data[i]);
        }

    if (algorithm != shimmer && algorithm != lofi)
        for (int ch = 0; ch < numChannels; ++ch)
        {
            auto& filter = ch == 0 ? lowPassLeft : lowPassRight;
            auto* data = buffer.getWritePointer (ch);
            for (int i = 0; i < numSamples; ++i)
                data[i] = filter.processSample (data[i]);
        }

    switch (algorithm)
    {
    case spring:
        processSpring (buffer, numChannels);
        break;

    case shimmer:
    {
        const float amount = param3 / 100.0f;
        if (amount > 0.001f)
        {
            // The layer wraps the shimmer scratch memory at exactly this chunk's size; the shifted
            // copy is added on top of the full reverb at param3's gain, not crossfaded.
            juce::AudioBuffer<float> layer (shimmerBuffer.getArrayOfWritePointers(), numChannels, 0, numSamples);
            for (int ch = 0; ch < numChannels; ++ch)
                layer.copyFrom (ch, 0, buffer, ch, 0, numSamples);
            {
                juce::dsp::AudioBlock<float> layerBlock (layer);
                shimmerShifter.process (juce::dsp::ProcessContextReplacing<float> (layerBlock));
            }
            for (int ch = 0; ch < numChannels; ++ch)
                buffer.addFrom (ch, 0, layer, ch, 0, numSamples, amount);
        }
        break;
    }

    case cloud:
    {
        const float amount = param3 / 100.0f;
        if (amount > 0.001f)
        {
            juce::AudioBuffer<float> layer (cloudBuffer.getArrayOfWritePointers(), numChannels, 0, numSamples);
            for (int ch = 0; ch < numChannels; ++ch)
                layer.copyFrom (ch, 0, buffer, ch, 0, numSamples);
            juce::dsp::AudioBlock<float> layerBlock (layer);
            cloudReverb.process (juce::dsp::ProcessContextReplacing<float> (layerBlock));
            for (int ch = 0; ch < numChannels; ++ch)
            {
                // Cloud crossfades instead: with amount 0.3 the result is 70 % main reverb and 30
                // % cloud layer.
                buffer.applyGain (ch, 0, numSamples, 1.0f - amount);
                buffer.addFrom (ch, 0, layer, ch, 0, numSamples, amount);
            }
        }
        break;
    }

    case bloom:
    case swell:
    {
        // Scales the wet reverb by the fade-in gains computed from the dry input for this chunk.
        const auto* gains = envelopeBuffer.getReadPointer (0);
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::multiply (buffer.getWritePointer (ch), gains, numSamples);
        break;
    }

    case lofi:
        processLofi (buffer, numChannels);
        break;

    case room:
    case hall:
    case plate:
    // Any other index takes the Room, Hall and Plate path: only the slow delay drift.
    default:
        modulator.process (buffer, numChannels, modulationDepth);
        break;
    }
}
