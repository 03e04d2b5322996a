#include "dsp/pitch/PitchShifter.h"

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/SincRead.h"
#include "dsp/blocks/Simd.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// One sample of the held-latency output: the delayed voice faded towards the grains by their
// share, then mixed with the delayed voice at the wet share m.
inline float heldSample (float dry, float wet, float share, float m) noexcept
{
    return (1.0f - m) * dry + m * (dry + share * (wet - dry));
}

// Dot products of a tail with four successive candidate stretches (x, x + 1, x + 2, x + 3),
// each in eight float lanes summed in double. The four are independent chains, so the
// processor overlaps them. Built for AVX2 and for the baseline and chosen once at load: each
// lane does the same float operations in the same order either way (no fused multiply-add),
// so the scores are the same to the bit on every machine.
using EightLanes = float __attribute__ ((vector_size (32)));

MIVORA_TARGET_CLONES_AVX2 void tailDots (const float* t, const float* x, int n, int count, double* out) noexcept
{
    EightLanes lanes[4] = {};
    int l = 0;
    for (; l + 8 <= n; l += 8)
    {
        EightLanes tail, candidate;
        std::memcpy (&tail, t + l, sizeof (tail));
        for (int c = 0; c < 4; ++c)
        {
            std::memcpy (&candidate, x + c + l, sizeof (candidate));
            lanes[c] += tail * candidate;
        }
    }
    for (int c = 0; c < count; ++c)
    {
        double sum = 0.0;
        for (int q = 0; q < 8; ++q)
            sum += lanes[c][q];
        for (int r = l; r < n; ++r)
            sum += static_cast<double> (t[r]) * x[c + r];
        out[c] = sum;
    }
}
} // namespace

void PitchShifter::Ring::resize (int64_t n)
{
    size = std::max<int64_t> (n, 1);
    inverseSize = 1.0 / static_cast<double> (size);
    for (auto& d : data)
        d.assign (static_cast<size_t> (size), 0.0f);
}

void PitchShifter::Ring::clear()
{
    for (auto& d : data)
        std::fill (d.begin(), d.end(), 0.0f);
}

void PitchShifter::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate =
        (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;
    const auto r = static_cast<float> (sampleRate);
    sincTable = &dsp::sincRead::table();

    glideSamples = std::max (static_cast<int> (r * 0.01f), 1);
    maxGrainSamples = std::max (static_cast<int> (r * 0.08f), 64);
    maxOverlap = std::max (maxGrainSamples / 4, 1);
    // A splice can only land in phase if the candidates span a whole period of the shifted voice.
    periodSearch = std::max (static_cast<int> (std::ceil (sampleRate / lowestShiftedVoiceHz * 0.5)), 1);
    maxSearch = std::max (maxGrainSamples / 4, periodSearch);
    grainSamples = std::clamp (static_cast<int> (grainMs * 0.001f * r), std::max (static_cast<int> (r * 0.005f), 4),
                               maxGrainSamples);

    inputReach = std::max (static_cast<int64_t> (sampleRate * 0.05), int64_t{4096});
    // A grain read along the track is made by the time its output is read, a grain's length on.
    inputRing.resize (inputReach + 2 * static_cast<int64_t> (maxGrainSamples));
    // Twice the free-running need: with a fixed latency the grains read up to that much older.
    resampledRing.resize (8 * (static_cast<int64_t> (maxGrainSamples) + maxSearch) + 64);
    outputRing.resize (std::max (int64_t{4} * maxGrainSamples, int64_t{65536}));
    resampledSource.assign (static_cast<size_t> (resampledRing.size), 0.0);
    outputSource.assign (static_cast<size_t> (outputRing.size), 0.0);
    for (auto& t : tail)
        t.assign (static_cast<size_t> (maxOverlap), 0.0f);
    tailSource.assign (static_cast<size_t> (maxOverlap), 0.0);
    // The tail's stretch re-matched along a track reaches at most a 24th of the longest tail
    // either way (the largest correction's drift over a tail is under a tenth of it, over the
    // tails a voice's grains have far less); three spare samples for scoring four at a time.
    maxTrackReach = std::max (maxOverlap / 24, 1);
    trackScratch.assign (static_cast<size_t> (maxOverlap + 2 * maxTrackReach + 4), 0.0f);
    trackScratchSource.assign (trackScratch.size(), 0.0);
    // Room for the longest wet delay there is: a whole grain and search at a ratio of 4. One
    // more slot because the current input is written before the tap is read.
    const auto dryLength = std::max (4 * (maxSearch + maxGrainSamples), 1) + 1;
    for (auto& d : dryLine)
        d.assign (static_cast<size_t> (dryLength), 0.0f);
    dryFadeLength = std::max (static_cast<int> (r * 0.01f), 1);
    lagWindow = std::max (static_cast<int> (r * 0.1f), 1);
    lagToleranceLimit = std::max (sampleRate * 0.002, 1.0);
    // Three spare samples: the splice search scores four candidates at a time.
    searchScratch.assign (static_cast<size_t> (2 * maxSearch + maxOverlap + 1 + 3), 0.0f);
    aheadMargin = std::max (maxSearch / 8, 8);
    aheadScores.assign (static_cast<size_t> (2 * (maxSearch + aheadMargin) + 1 + 4), 0.0);
    aheadEnergies.assign (aheadScores.size(), 0.0);
    aheadScratch.assign (static_cast<size_t> (maxOverlap + 4), 0.0f);
    fadeWeights.assign (static_cast<size_t> (maxOverlap), 0.0f);
    fadeWeightsLength = -1;
    fadeWeightsMade = 0;
    // The splice penalties by distance from the grain's place, for the usual search radius.
    farPenalty.resize (static_cast<size_t> (2 * maxSearch + 1));
    for (size_t excess = 0; excess < farPenalty.size(); ++excess)
        farPenalty[excess] = farSplicePenalty * static_cast<double> (excess) / static_cast<double> (periodSearch);
    pullPenalty.resize (static_cast<size_t> (periodSearch + 1));
    for (size_t distance = 0; distance < pullPenalty.size(); ++distance)
        pullPenalty[distance] = centrePull * static_cast<double> (distance) / static_cast<double> (periodSearch);
    grainShareStep = 1.0f / std::max (r * 0.01f, 1.0f);
    fixedLatency = std::min (fixedLatency, maxGrainSamples + maxSearch);

    mix.prepare (sampleRate);
    prepared = true;
    linesClear = false;
    reset();
}

void PitchShifter::reset() noexcept
{
    mix.reset();
    // Clearing the lines costs more than a whole block at high rates; lines that have not run
    // since the last clear still hold only silence. So a stage switched on in its first block
    // after prepare costs no more than any other block.
    if (!linesClear)
    {
        inputRing.clear();
        resampledRing.clear();
        outputRing.clear();
        std::fill (resampledSource.begin(), resampledSource.end(), 0.0);
        std::fill (outputSource.begin(), outputSource.end(), 0.0);
        for (auto& t : tail)
            std::fill (t.begin(), t.end(), 0.0f);
        std::fill (tailSource.begin(), tailSource.end(), 0.0);
        for (auto& d : dryLine)
            std::fill (d.begin(), d.end(), 0.0f);
        linesClear = true;
    }

    inputCount = 0;
    inputSlot = 0;
    readPosition = 0.0;
    readIndex = 0;
    readSlot = 0;
    resampledCount = 0;
    resampledSlot = 0;
    analysisPosition = 0.0;
    hasTail = false;
    tailLength = 0;
    tailEnergy = 0.0;
    inProgress.active = false;
    clearScoresAhead();
    outputWriteCount = 0;
    outputReadCount = 0;
    dryPosition = 0;

    currentRatio = targetRatio;
    glideRemaining = 0;

    dryDelay = dryNextDelay = expectedWetDelay();
    dryFadeRemaining = 0;
    lastSoundAt = std::numeric_limits<int64_t>::min() / 2;
    tailSilent = true;
    centring = 0.0;
    grainShare = juce::approximatelyEqual (targetRatio, 1.0f) ? 0.0f : 1.0f;
    lagCount = 0;
    lagSum = 0.0;
    lagLow = std::numeric_limits<double>::max();
    lagHigh = std::numeric_limits<double>::lowest();
}

int PitchShifter::expectedWetDelay() const noexcept
{
    // The first grain goes out once a grain plus its search radius of resampled signal exists,
    // which takes that many input samples times the ratio.
    const int b = grainForUse();
    const auto delay = static_cast<int> (std::lround ((b + searchRadius (b)) * static_cast<double> (targetRatio)));
    return std::clamp (delay, 0, std::max (static_cast<int> (dryLine[0].size()) - 1, 0));
}

void PitchShifter::followWetDelay (double lag) noexcept
{
    lagSum += lag;
    lagLow = std::min (lagLow, lag);
    lagHigh = std::max (lagHigh, lag);
    if (++lagCount < lagWindow)
        return;
    const double mean = lagSum / lagCount;
    // The wet delay wanders by itself (it ramps by |1 - ratio| per sample between splices and
    // jumps at them); chasing it closer than half that wander would only add crossfades, while
    // a steady wet delay (a ratio near 1, where comb filtering would show) is matched closely.
    // The splice search spans a whole period of a low voice, so the wander can be large; past
    // a couple of milliseconds the two copies would be heard apart, which bounds the slack.
    const double tolerance = std::clamp (0.5 * (lagHigh - lagLow), 1.0, lagToleranceLimit);
    lagCount = 0;
    lagSum = 0.0;
    lagLow = std::numeric_limits<double>::max();
    lagHigh = std::numeric_limits<double>::lowest();
    if (dryFadeRemaining > 0 || std::abs (mean - dryDelay) <= tolerance)
        return;
    dryNextDelay = std::clamp (static_cast<int> (std::lround (mean)), 0, static_cast<int> (dryLine[0].size()) - 1);
    if (dryNextDelay != dryDelay)
        dryFadeRemaining = dryFadeLength;
}

float PitchShifter::readDry (int ch) const noexcept
{
    const auto& line = dryLine[ch];
    const int length = static_cast<int> (line.size());
    const auto tap = [&] (int delay)
    {
        int i = dryPosition - delay;
        if (i < 0)
            i += length;
        return line[static_cast<size_t> (i)];
    };
    if (dryFadeRemaining <= 0)
        return tap (dryDelay);
    // Both taps carry the same voice a few milliseconds apart, so a linear (equal-gain) fade
    // keeps the level.
    const float w = static_cast<float> (dryFadeLength - dryFadeRemaining) / static_cast<float> (dryFadeLength);
    return (1.0f - w) * tap (dryDelay) + w * tap (dryNextDelay);
}

void PitchShifter::setSemitones (float semitones)
{
    if (!std::isfinite (semitones))
        return;
    if (!(semitones == lastSemitones))
    {
        lastSemitones = semitones;
        lastSemitoneRatio = std::pow (2.0f, std::clamp (semitones, -24.0f, 24.0f) / 12.0f);
    }
    setRatio (lastSemitoneRatio);
}

void PitchShifter::setRatio (float ratio)
{
    if (!std::isfinite (ratio))
        return;
    ratio = std::clamp (ratio, 0.25f, 4.0f);
    if (juce::approximatelyEqual (ratio, targetRatio))
        return;
    targetRatio = ratio;
    glideRemaining = glideSamples;
    glideStep = (ratio - currentRatio) / static_cast<float> (glideSamples);
}

void PitchShifter::setMix (float percent)
{
    if (std::isfinite (percent))
        mix.setTarget (std::clamp (percent, 0.0f, 100.0f) / 100.0f);
}

void PitchShifter::setMixFraction (float fraction)
{
    if (std::isfinite (fraction))
        mix.setTarget (std::clamp (fraction, 0.0f, 1.0f));
}

void PitchShifter::setGrainMs (float ms)
{
    if (!std::isfinite (ms))
        return;
    grainMs = std::clamp (ms, 5.0f, 80.0f);
    grainSamples = std::max (static_cast<int> (grainMs * 0.001f * static_cast<float> (sampleRate)), 4);
}

void PitchShifter::setFixedLatency (int samples) noexcept
{
    fixedLatency = std::clamp (samples, 0, std::max (maxGrainSamples + maxSearch, 0));
}

int PitchShifter::latencyNeededFor (float maxRatio, float ms) const noexcept
{
    const int b =
        std::clamp (static_cast<int> (std::clamp (ms, 5.0f, 80.0f) * 0.001f * static_cast<float> (sampleRate)), 4,
                    std::max (maxGrainSamples, 4));
    const double ratio = std::clamp (static_cast<double> (maxRatio), 0.25, 4.0);
    // A grain whose mean delay is the latency starts (1 - ratio) half grains off it, and its last
    // searched sample, a search radius and a grain of resampled signal on, must have come in.
    // Below a ratio of 1 the search favours earlier splices, which the grains make up for by
    // being taken later, by up to (1 - ratio) search radii.
    const double needed = (searchRadius (b) + b - 1) * ratio + (1.0 - ratio) * (b - 1) * 0.5 -
                          0.2 * std::abs (1.0 - ratio) * b + std::max (1.0 - ratio, 0.0) * searchRadius (b) + 1.0;
    return static_cast<int> (std::ceil (needed)) + 2;
}

void PitchShifter::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    if (context.isBypassed)
        return;

    auto& block = context.getOutputBlock();
    if (block.getNumChannels() == 0)
        return;

    processPair (block.getChannelPointer (0), block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr,
                 static_cast<int> (block.getNumSamples()));
}

void PitchShifter::processPair (float* left, float* right, int numSamples) noexcept
{
    splicedInBlock = false;
    if (!prepared || numSamples <= 0 || left == nullptr)
        return;
    linesClear = false;
    if (fixedLatency > 0)
    {
        processFixed (left, right, numSamples);
        return;
    }
    // Resting dry counts as running: a later mix glides in.
    mix.markRunning();
    if (mix.getTarget() <= 0.0f && !mix.isGliding())
        return;
    if (juce::approximatelyEqual (currentRatio, 1.0f) && juce::approximatelyEqual (targetRatio, 1.0f))
        return;

    const auto dryLength = static_cast<int> (dryLine[0].size());
    // Until the first sample goes in, the dry tap can still take the delay of the ratio and
    // grain the stream starts with, without a fade (the line holds only silence yet).
    if (inputCount == 0)
    {
        dryDelay = dryNextDelay = expectedWetDelay();
        dryFadeRemaining = 0;
    }

    auto ramp = mix.ramp();
    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;

        dryLine[0][static_cast<size_t> (dryPosition)] = inL;
        dryLine[1][static_cast<size_t> (dryPosition)] = inR;
        const float dL = readDry (0);
        const float dR = readDry (1);
        if (++dryPosition >= dryLength)
            dryPosition = 0;
        if (dryFadeRemaining > 0 && --dryFadeRemaining == 0)
            dryDelay = dryNextDelay;

        pushInput (inL, inR);
        resampleAhead();
        while (writeGrain (false))
        {
        }
        // Grains can fall behind the reader for a moment (rounding, a rising ratio, a longer
        // grain); a gap would put a run of zeros into the voice, so the next grain is then
        // spliced from the newest material there is instead.
        if (outputWriteCount > 0 && outputReadCount == outputWriteCount)
            writeGrain (true);

        float wL = 0.0f, wR = 0.0f;
        if (outputReadCount < outputWriteCount)
        {
            const auto slot = outputRing.slot (outputReadCount);
            wL = outputRing.data[0][slot];
            wR = outputRing.data[1][slot];
            followWetDelay (static_cast<double> (inputCount - 1) - outputSource[slot]);
            ++outputReadCount;
        }

        const float m = ramp.getNextValue();
        left[i] = (1.0f - m) * dL + m * wL;
        if (right != nullptr)
            right[i] = (1.0f - m) * dR + m * wR;
    }
    mix.advanceTo (ramp);
}

void PitchShifter::processFixed (float* left, float* right, int numSamples) noexcept
{
    makeGrainShare (numSamples);
    scoreAhead (numSamples);
    mix.markRunning();
    auto ramp = mix.ramp();
    if (fixedBlockRunsInBulk (numSamples))
        processFixedInBulk (left, right, numSamples, ramp);
    else
        processFixedBySample (left, right, numSamples, ramp);
    mix.advanceTo (ramp);
}

bool PitchShifter::fixedBlockRunsInBulk (int numSamples) const noexcept
{
    // The target ratio holds all block: away from 1 the grains are read at every sample. With as
    // much grain output waiting as the block reads, and made, no sample splices or makes a grain,
    // and the only thing the samples share is the stream of input each stage reads in order.
    // (The dry line and the input ring are written a block ahead of their readers, which stay
    // further behind than that.)
    const auto n = static_cast<int64_t> (numSamples);
    if (n > static_cast<int64_t> (dryLine[0].size()) - fixedLatency || n >= inputRing.size)
        return false;
    // Resting at a ratio of 1 all block, with the grains faded out and none left to make, the
    // delayed input is the voice at every sample.
    if (restsInBlock())
        return true;
    return !juce::approximatelyEqual (targetRatio, 1.0f) && outputWriteCount - outputReadCount >= n &&
           (!inProgress.active || outputReadCount + n <= inProgress.outputFrom + inProgress.done);
}

bool PitchShifter::restsInBlock() const noexcept
{
    return glideRemaining <= 0 && grainShare == 0.0f && !inProgress.active &&
           juce::approximatelyEqual (currentRatio, 1.0f) && juce::approximatelyEqual (targetRatio, 1.0f);
}

void PitchShifter::processFixedInBulk (float* left, float* right, int numSamples, GlidingValue::Ramp& ramp) noexcept
{
    const auto count = static_cast<size_t> (numSamples);
    const float* inRight = right != nullptr ? right : left;
    const bool resting = restsInBlock();

    const auto dryLength = static_cast<int> (dryLine[0].size());
    int tap = dryPosition - fixedLatency;
    if (tap < 0)
        tap += dryLength;
    dsp::copyIntoRing (dryLine[0].data(), dryLength, dryPosition, left, numSamples);
    dsp::copyIntoRing (dryLine[1].data(), dryLength, dryPosition, inRight, numSamples);
    dryPosition += numSamples;
    if (dryPosition >= dryLength)
        dryPosition -= dryLength;

    for (int i = numSamples - 1; i >= 0; --i)
    {
        if (left[i] != 0.0f || inRight[i] != 0.0f)
        {
            lastSoundAt = inputCount + i;
            break;
        }
    }
    const auto inputSize = static_cast<int> (inputRing.size);
    dsp::copyIntoRing (inputRing.data[0].data(), inputSize, static_cast<int> (inputSlot), left, numSamples);
    dsp::copyIntoRing (inputRing.data[1].data(), inputSize, static_cast<int> (inputSlot), inRight, numSamples);
    inputCount += numSamples;
    inputSlot += count;
    if (inputSlot >= inputRing.data[0].size())
        inputSlot -= inputRing.data[0].size();
    resampleBlock();

    const float* dryL = dryLine[0].data();
    const float* dryR = dryLine[1].data();
    const float* wetL = outputRing.data[0].data();
    const float* wetR = outputRing.data[1].data();
    const auto wetSize = outputRing.data[0].size();
    auto wet = outputRing.slot (outputReadCount);
    outputReadCount += numSamples;
    // In locals while the block is written: the stores to it could otherwise alias them.
    float share = grainShare;
    const float shareStep = grainShareStep;
    auto mixRamp = ramp;
    if (resting)
    {
        // The next grain starts clean; the grains' share stays at 0 and nothing is read of them.
        hasTail = false;
        outputReadCount = outputWriteCount;
        for (int i = 0; i < numSamples; ++i)
        {
            const float dL = dryL[tap];
            const float dR = dryR[tap];
            if (++tap >= dryLength)
                tap = 0;
            const float m = mixRamp.getNextValue();
            left[i] = heldSample (dL, 0.0f, 0.0f, m);
            if (right != nullptr)
                right[i] = heldSample (dR, 0.0f, 0.0f, m);
        }
        ramp = mixRamp;
        return;
    }
    if (share == 1.0f && !mixRamp.isSmoothing())
    {
        // Settled, as nearly always: every sample is mixed with the same weights (the share
        // stays at 1 and the ramp at its target), so the block goes in runs between the rings'
        // wraps, which the compiler can vectorise.
        const float m = mixRamp.getTargetValue();
        for (int i = 0; i < numSamples;)
        {
            const auto run = static_cast<int> (std::min (
                {static_cast<size_t> (numSamples - i), static_cast<size_t> (dryLength - tap), wetSize - wet}));
            const float* dL = dryL + tap;
            const float* dR = dryR + tap;
            const float* wL = wetL + wet;
            const float* wR = wetR + wet;
            float* outL = left + i;
            for (int k = 0; k < run; ++k)
                outL[k] = heldSample (dL[k], wL[k], share, m);
            if (right != nullptr)
            {
                float* outR = right + i;
                for (int k = 0; k < run; ++k)
                    outR[k] = heldSample (dR[k], wR[k], share, m);
            }
            i += run;
            tap += run;
            if (tap >= dryLength)
                tap = 0;
            wet += static_cast<size_t> (run);
            if (wet >= wetSize)
                wet = 0;
        }
        return;
    }
    for (int i = 0; i < numSamples; ++i)
    {
        const float dL = dryL[tap];
        const float dR = dryR[tap];
        if (++tap >= dryLength)
            tap = 0;
        share = std::min (share + shareStep, 1.0f);
        const float wL = wetL[wet];
        const float wR = wetR[wet];
        wet = wet + 1 < wetSize ? wet + 1 : 0;

        const float m = mixRamp.getNextValue();
        left[i] = heldSample (dL, wL, share, m);
        if (right != nullptr)
            right[i] = heldSample (dR, wR, share, m);
    }
    grainShare = share;
    ramp = mixRamp;
}

void PitchShifter::processFixedBySample (float* left, float* right, int numSamples, GlidingValue::Ramp& ramp) noexcept
{
    // The ratio only moves while it glides (set between blocks); otherwise whether it rests at 1
    // holds all block.
    const bool glidingAtStart = glideRemaining > 0;
    const bool steadyAtUnity =
        juce::approximatelyEqual (currentRatio, 1.0f) && juce::approximatelyEqual (targetRatio, 1.0f);
    const auto dryLength = static_cast<int> (dryLine[0].size());
    // The output read steps on by one sample but where a grain moves it.
    int64_t wetAt = outputReadCount;
    auto wet = outputRing.slot (wetAt);
    for (int i = 0; i < numSamples; ++i)
    {
        const float inL = left[i];
        const float inR = right != nullptr ? right[i] : inL;

        dryLine[0][static_cast<size_t> (dryPosition)] = inL;
        dryLine[1][static_cast<size_t> (dryPosition)] = inR;
        int tap = dryPosition - fixedLatency;
        if (tap < 0)
            tap += dryLength;
        const float dL = dryLine[0][static_cast<size_t> (tap)];
        const float dR = dryLine[1][static_cast<size_t> (tap)];
        if (++dryPosition >= dryLength)
            dryPosition = 0;

        if (inL != 0.0f || inR != 0.0f)
            lastSoundAt = inputCount;
        pushInput (inL, inR);
        resampleAll();

        const bool atUnity =
            glidingAtStart
                ? juce::approximatelyEqual (currentRatio, 1.0f) && juce::approximatelyEqual (targetRatio, 1.0f)
                : steadyAtUnity;
        grainShare =
            atUnity ? std::max (grainShare - grainShareStep, 0.0f) : std::min (grainShare + grainShareStep, 1.0f);

        float wL = 0.0f, wR = 0.0f;
        if (grainShare > 0.0f)
        {
            if (outputReadCount == outputWriteCount)
                writeGrainAtLatency();
            if (outputReadCount < outputWriteCount)
            {
                // A grain spliced in this block: what the block still reads of it, at once.
                if (inProgress.active && outputReadCount >= inProgress.outputFrom + inProgress.done)
                    makeGrain (static_cast<int> (outputReadCount - inProgress.outputFrom - inProgress.done) +
                               numSamples - i);
                wet = outputRing.slotFrom (outputReadCount, wetAt, wet);
                wetAt = outputReadCount;
                wL = outputRing.data[0][wet];
                wR = outputRing.data[1][wet];
                ++outputReadCount;
            }
        }
        else
        {
            // Resting at a ratio of 1: the delayed input is the voice, and the next grain starts clean.
            finishGrain();
            hasTail = false;
            outputReadCount = outputWriteCount;
        }

        const float m = ramp.getNextValue();
        left[i] = heldSample (dL, wL, grainShare, m);
        if (right != nullptr)
            right[i] = heldSample (dR, wR, grainShare, m);
    }
}

bool PitchShifter::resampleNext() noexcept
{
    // The read position never falls below 0, where truncation is the floor (without a call).
    const auto i = static_cast<int64_t> (readPosition);
    if (i + 1 >= inputCount)
        return false;
    const auto f = static_cast<float> (readPosition - static_cast<double> (i));
    const auto from = inputRing.slotFrom (i, readIndex, readSlot);
    readIndex = i;
    readSlot = from;
    const auto to = resampledSlot;
    for (int ch = 0; ch < 2; ++ch)
        resampledRing.data[ch][to] = inputRing.between (ch, from, f);
    resampledSource[to] = readPosition;
    ++resampledCount;
    resampledSlot = to + 1 < resampledSource.size() ? to + 1 : 0;

    readPosition += currentRatio;
    if (glideRemaining > 0)
    {
        currentRatio += glideStep;
        if (--glideRemaining == 0)
            currentRatio = targetRatio;
    }
    return true;
}

void PitchShifter::resampleAll() noexcept
{
    while (resampleNext())
    {
    }
}

void PitchShifter::resampleBlock() noexcept
{
    // resampleNext as long as the input lasts, with the state in locals: the stores to the rings
    // could otherwise alias it.
    const float* inL = inputRing.data[0].data();
    const float* inR = inputRing.data[1].data();
    float* outL = resampledRing.data[0].data();
    float* outR = resampledRing.data[1].data();
    double* outSource = resampledSource.data();
    const auto inSize = inputRing.data[0].size();
    const auto outSize = resampledSource.size();
    const int64_t last = inputCount - 1;
    double position = readPosition;
    float ratio = currentRatio;
    int glide = glideRemaining;
    const float step = glideStep;
    const float target = targetRatio;
    int64_t index = readIndex;
    size_t from = readSlot;
    size_t to = resampledSlot;
    int64_t made = 0;
    for (;;)
    {
        const auto i = static_cast<int64_t> (position);
        if (i >= last)
            break;
        const auto f = static_cast<float> (position - static_cast<double> (i));
        from = inputRing.slotFrom (i, index, from);
        index = i;
        const auto next = from + 1 < inSize ? from + 1 : 0;
        outL[to] = (1.0f - f) * inL[from] + f * inL[next];
        outR[to] = (1.0f - f) * inR[from] + f * inR[next];
        outSource[to] = position;
        ++made;
        to = to + 1 < outSize ? to + 1 : 0;

        position += ratio;
        if (glide > 0)
        {
            ratio += step;
            if (--glide == 0)
                ratio = target;
        }
    }
    readPosition = position;
    currentRatio = ratio;
    glideRemaining = glide;
    readIndex = index;
    readSlot = from;
    resampledSlot = to;
    resampledCount += made;
}

bool PitchShifter::writeGrainAtLatency() noexcept
{
    finishGrain();
    if (resampledCount == 0)
        return false;
    const int b = grainForUse();
    const int s = searchRadius (b);
    const int needed = s + std::max (b, tailLength);

    // Where the grain's first sample comes from so that the grain's mean delay is the latency:
    // within a grain the delay moves by (1 - ratio) per sample, and the grain is heard, faded
    // in and out, over its whole length, centred on its middle.
    const double ratio = std::max (static_cast<double> (currentRatio), 0.000001);
    const double now = static_cast<double> (inputCount - 1);
    const double source = now - heardLatency (b, ratio) + (1.0 - ratio) * (b - 1) * 0.5 + centring;
    const double newestSource = resampledSource[resampledRing.slot (resampledCount - 1)];
    auto v = static_cast<int64_t> (
        std::llround (static_cast<double> (resampledCount - 1) - (newestSource - source) / ratio));
    // Late (a latency too short for this grain and ratio): the newest material there is.
    v = std::min (v, resampledCount - needed);
    v = std::max (v, resampledCount - resampledRing.size + s + 1);
    if (v < 0)
        return false;

    // Nothing but silence to splice: one silent sample, and the next grain starts clean where
    // the sound starts, whenever the shifter was reset or the stream cut into blocks.
    const auto searchStart = std::max<int64_t> (v - s, 0);
    if (tailSilent && static_cast<double> (lastSoundAt + 1) < resampledSource[resampledRing.slot (searchStart)])
    {
        hasTail = false;
        pushOutput (0.0f, 0.0f, source);
        return true;
    }

    const auto p = spliceGrain (v);
    splicedInBlock = true;
    placedGrain = b;
    placedRadius = s;
    placedRatio = ratio;
    placedNow = now;
    placedAt = v;
    // A grain read along the track places the next once it is made.
    if (inProgress.active)
        return true;
    double sourceSum = 0.0;
    for (int j = 0; j < b; ++j)
        sourceSum += resampledSource[resampledRing.slot (p + j)];
    placeNextGrain (sourceSum);
    return true;
}

void PitchShifter::placeNextGrain (double sourceSum) noexcept
{
    // The splice search favours going on where the last grain left off, which drifts one way
    // with the ratio; the grains' mean delay is held on the latency by moving where they are
    // taken from by a share of each grain's error.
    const int b = placedGrain;
    const double ratio = placedRatio;
    const double error = placedNow + (b - 1) * 0.5 - sourceSum / b - heardLatency (b, ratio);
    const double centringBefore = centring;
    centring =
        std::clamp (centring + centringGain * error, -static_cast<double> (maxSearch), static_cast<double> (maxSearch));

    // The next grain is due once this one's output is used up, its place moved on by as much
    // (and by the centring's step), in resampled samples.
    const int hop = b - std::max (b / 4, 1);
    planScoresAhead (placedAt + static_cast<int64_t> (std::llround ((hop + centring - centringBefore) / ratio)),
                     placedRadius);
    aheadFreeRadius = b / 4;
}

void PitchShifter::clearScoresAhead() noexcept
{
    aheadFrom = aheadUntil = aheadCentre = 0;
    energiesDone = scoredFrom = scoredUntil = 0;
    leftScored = rightScored = true;
}

void PitchShifter::planScoresAhead (int64_t expectedSplice, int radius) noexcept
{
    // Measured on voices, the splice lands within a twelfth of the search (or 32 samples) of
    // where it was expected nearly always; candidates further off are scored when they come.
    const auto reach = static_cast<int64_t> (radius + std::min (std::max (radius / 12, 32), aheadMargin));
    aheadFrom = std::max<int64_t> (expectedSplice - reach, 0);
    aheadUntil = std::min (expectedSplice + reach + 1, aheadFrom + static_cast<int64_t> (aheadScores.size()) - 4);
    aheadCentre = std::clamp (expectedSplice, aheadFrom, aheadUntil);
    aheadRadius = std::max (radius, 1);
    energiesDone = 0;
    loudestEnergy = 0.0;
    scoredFrom = scoredUntil = static_cast<int> (aheadCentre - aheadFrom);
    leftScored = scoredFrom == 0;
    rightScored = aheadFrom + scoredUntil >= aheadUntil;
    bestAhead = -1.0e18;
}

PitchShifter::SplicePenalty PitchShifter::splicePenalty (int distance, int s, int freeRadius) const noexcept
{
    // Beyond a quarter grain the search only has to find the phase of a low voice: a candidate
    // out there must match clearly better, or the grains would drift towards the edge of the
    // search (and the wet delay with them).
    // (Estimates ahead of the splice may reach past the search; they count as its edge.)
    distance = std::min (distance, s);
    const int excess = distance - freeRadius;
    SplicePenalty penalty;
    if (excess > 0)
        penalty.far = farPenalty[static_cast<size_t> (excess)];
    // With a fixed latency, of splices nearly as good the one nearest the grain's place wins.
    if (fixedLatency > 0)
        penalty.pull = s == periodSearch ? pullPenalty[static_cast<size_t> (distance)]
                                         : centrePull * static_cast<double> (distance) / static_cast<double> (s);
    return penalty;
}

const float* PitchShifter::leftStretch (int64_t from, int count) noexcept
{
    const auto slot = resampledRing.slot (from);
    if (slot + static_cast<size_t> (count) <= resampledRing.data[0].size())
        return resampledRing.data[0].data() + slot;
    copyLeft (from, count, aheadScratch.data());
    return aheadScratch.data();
}

void PitchShifter::scoreAhead (int numSamples) noexcept
{
    const int n = tailLength;
    const auto planned = static_cast<int> (aheadUntil - aheadFrom);
    if (!hasTail || n <= 0 || planned <= 0)
        return;

    // The energies as far as the signal has come.
    const auto& ring = resampledRing.data[0];
    const auto ringSize = ring.size();
    if (energiesDone == 0 && aheadFrom + n <= resampledCount)
    {
        aheadEnergy = 0.0;
        const float* x = leftStretch (aheadFrom, n);
        for (int l = 0; l < n; ++l)
            aheadEnergy += static_cast<double> (x[l]) * x[l];
        aheadEnergies[0] = aheadEnergy;
        loudestEnergy = aheadEnergy;
        energiesDone = 1;
    }
    const auto due = outputWriteCount - outputReadCount;
    if (energiesDone > 0)
    {
        // Slide the stretch's energy on by one sample at a time; every square is exact in double.
        // Most of the stretches are in when the grain is planned: they are slid a share per
        // block, all of them by the time a quarter of the wait for the grain is over (and all
        // that are in before the block that takes the grain, as if slid at once).
        auto ready = static_cast<int> (std::min<int64_t> (resampledCount - n - aheadFrom + 1, planned));
        const auto slideWithin = due / 4;
        if (slideWithin > numSamples && ready > energiesDone)
            ready = energiesDone + static_cast<int> ((static_cast<int64_t> (ready - energiesDone) * numSamples +
                                                      slideWithin - 1) /
                                                     slideWithin);
        auto in = resampledRing.slot (aheadFrom + energiesDone + n - 1);
        auto out = resampledRing.slot (aheadFrom + energiesDone - 1);
        // In runs between the places where either end wraps round the ring.
        while (energiesDone < ready)
        {
            const auto run = std::min ({static_cast<size_t> (ready - energiesDone), ringSize - in, ringSize - out});
            const float* entering = ring.data() + in;
            const float* leaving = ring.data() + out;
            double* energies = aheadEnergies.data() + energiesDone;
            double energy = aheadEnergy;
            double loudest = loudestEnergy;
            for (size_t k = 0; k < run; ++k)
            {
                energy +=
                    static_cast<double> (entering[k]) * entering[k] - static_cast<double> (leaving[k]) * leaving[k];
                energies[k] = energy;
                loudest = std::max (loudest, energy);
            }
            aheadEnergy = energy;
            loudestEnergy = loudest;
            energiesDone += static_cast<int> (run);
            in = in + run < ringSize ? in + run : 0;
            out = out + run < ringSize ? out + run : 0;
        }
    }

    // An even share of what is left over the samples until the grain is due, four candidates at
    // a time, outwards from the expected place on either side in turn.
    const auto remaining = (leftScored ? 0 : scoredFrom) + (rightScored ? 0 : planned - scoredUntil);
    auto share = due <= numSamples ? static_cast<int64_t> (remaining)
                                   : (remaining * static_cast<int64_t> (numSamples) + due - 1) / std::max<int64_t> (due, 1);
    // A group is left out, with the rest of its side, when none of its candidates could beat
    // the best so far even at its place's expected penalty.
    const auto couldWin = [this] (int from, int count)
    {
        // The penalty grows with the distance, so the group's nearest candidate has the least.
        int nearest = maxSearch;
        for (int i = from; i < from + count; ++i)
        {
            if (!energyTrusted (aheadEnergies[static_cast<size_t> (i)]))
                return true;
            nearest = std::min (nearest, static_cast<int> (std::abs (aheadFrom + i - aheadCentre)));
        }
        return highestScore - splicePenalty (std::max (nearest - 16, 0), aheadRadius, aheadFreeRadius).total() >=
               bestAhead;
    };
    const auto scoreGroup = [this, n] (int from, int count)
    {
        double dots[4];
        tailDots (tail[0].data(), leftStretch (aheadFrom + from, n + 3), n, count, dots);
        for (int c = 0; c < count; ++c)
        {
            const auto i = static_cast<size_t> (from + c);
            aheadScores[i] = spliceScore (dots[c], aheadEnergies[i]);
            const auto distance = static_cast<int> (std::abs (aheadFrom + from + c - aheadCentre));
            bestAhead = std::max (bestAhead, aheadScores[i] - splicePenalty (std::min (distance + 16, maxSearch),
                                                                           aheadRadius, aheadFreeRadius)
                                                                 .total());
        }
    };
    // A side waits while its next group's energies (and so its stretches) are not in.
    const auto stepRight = [&]
    {
        const int count = std::min (4, planned - scoredUntil);
        if (rightScored || scoredUntil + count > energiesDone)
            return false;
        if (couldWin (scoredUntil, count))
        {
            scoreGroup (scoredUntil, count);
            scoredUntil += count;
            rightScored = scoredUntil >= planned;
        }
        else
        {
            rightScored = true;
        }
        share -= count;
        return true;
    };
    const auto stepLeft = [&]
    {
        const int count = std::min (4, scoredFrom);
        if (leftScored || scoredFrom > energiesDone)
            return false;
        if (couldWin (scoredFrom - count, count))
        {
            scoreGroup (scoredFrom - count, count);
            scoredFrom -= count;
            leftScored = scoredFrom <= 0;
        }
        else
        {
            leftScored = true;
        }
        share -= count;
        return true;
    };
    while (share > 0)
    {
        const bool right = stepRight();
        const bool left = share > 0 && stepLeft();
        if (!right && !left)
            break;
    }
}

void PitchShifter::copyLeft (int64_t from, int count, float* dest) const noexcept
{
    dsp::copyOutOfRing (dest, resampledRing.data[0].data(), static_cast<int> (resampledRing.size),
                        static_cast<int> (resampledRing.slot (from)), count);
}

double PitchShifter::heardLatency (int grain, double ratio) const noexcept
{
    // A grain repeats (ratio above 1) or skips (below 1) a share |1 - ratio| of what it covers,
    // and a syllable is heard from the first grain that reaches it: measured on recorded speech,
    // the voice is heard about a fifth of that share of a grain earlier than the grains' mean
    // delay. The grains are taken that much earlier, so the voice is heard at the latency.
    return fixedLatency + 0.2 * std::abs (1.0 - ratio) * grain;
}

void PitchShifter::pushInput (float left, float right) noexcept
{
    inputRing.data[0][inputSlot] = left;
    inputRing.data[1][inputSlot] = right;
    ++inputCount;
    inputSlot = inputSlot + 1 < inputRing.data[0].size() ? inputSlot + 1 : 0;
}

int PitchShifter::grainForUse() const noexcept
{
    return std::clamp (grainSamples, 4, std::max (maxGrainSamples, 4));
}

int PitchShifter::searchRadius (int grain) const noexcept
{
    return std::max (grain / 4, periodSearch);
}

void PitchShifter::resampleAhead() noexcept
{
    const int b = grainForUse();
    const auto wanted = static_cast<double> (std::max (b, tailLength) + searchRadius (b) + 8);

    while (static_cast<double> (resampledCount) - analysisPosition < wanted)
        if (!resampleNext())
            break;
}

double PitchShifter::spliceScore (double dot, double energy) const noexcept
{
    return dot / (std::sqrt (tailEnergy * std::max (energy, 0.0)) + 1.0e-9);
}

int PitchShifter::findSplicePoint (int64_t v, int s, int freeRadius) noexcept
{
    const int n = tailLength;
    const int64_t first = std::max<int64_t> (v - s, 0);
    const auto candidates = static_cast<int> (v + s - first + 1);
    const auto inSearch = [&] (int64_t index)
    { return static_cast<int> (std::clamp<int64_t> (aheadFrom + index - first, 0, candidates)); };

    // Candidates with their energies slid ahead, [hitFrom, hitTo), of which [scoredFrom,
    // scoredUntil) were scored ahead; the others are scored here.
    const int hitFrom = inSearch (0);
    const int hitTo = std::max (inSearch (energiesDone), hitFrom);
    const int doneFrom = std::clamp (inSearch (scoredFrom), hitFrom, hitTo);
    const int doneTo = std::clamp (inSearch (scoredUntil), doneFrom, hitTo);

    const float* t = tail[0].data();
    int64_t best = v;
    double bestScore = -1.0e18;
    // Candidates are taken in any order; of equal scores the earliest wins, as in a sweep from
    // the first.
    const auto consider = [&] (int k, double score)
    {
        const auto penalty = splicePenalty (static_cast<int> (std::abs (first + k - v)), s, freeRadius);
        score -= penalty.far;
        score -= penalty.pull;
        if (score > bestScore || (score == bestScore && first + k < best))
        {
            bestScore = score;
            best = first + k;
        }
    };

    for (int k = doneFrom; k < doneTo; ++k)
        consider (k, aheadScores[static_cast<size_t> (first + k - aheadFrom)]);

    // Outside what was planned, every candidate, with its energy slid along a linear copy.
    if (hitFrom > 0 || hitTo < candidates)
    {
        float* seg = searchScratch.data();
        copyLeft (first, candidates + n - 1, seg);
        const auto scoreRun = [&] (int from, int to)
        {
            double energy = 0.0;
            for (int l = 0; l < n; ++l)
                energy += static_cast<double> (seg[from + l]) * seg[from + l];
            double dots[4] = {};
            for (int k = from; k < to; ++k)
            {
                const float* x = seg + k;
                // On the grain lengths used here the float partial sums keep about six
                // significant digits, far finer than the differences between splice points.
                if ((k - from) % 4 == 0)
                    tailDots (t, x, n, std::min (4, to - k), dots);
                consider (k, spliceScore (dots[(k - from) % 4], energy));
                // Slide the window's energy by one sample; every square is exact in double.
                if (k + 1 < to)
                    energy += static_cast<double> (x[n]) * x[n] - static_cast<double> (x[0]) * x[0];
            }
        };
        scoreRun (0, hitFrom);
        scoreRun (hitTo, candidates);
    }

    // Planned but left out: scored now unless even a perfect match there could not win.
    const auto catchUp = [&] (int k)
    {
        const double energy = aheadEnergies[static_cast<size_t> (first + k - aheadFrom)];
        const auto distance = static_cast<int> (std::abs (first + k - v));
        if (energyTrusted (energy) && highestScore - splicePenalty (distance, s, freeRadius).total() < bestScore)
            return;
        double dot = 0.0;
        tailDots (t, leftStretch (first + k, n + 3), n, 1, &dot);
        consider (k, spliceScore (dot, energy));
    };
    for (int k = doneTo; k < hitTo; ++k)
        catchUp (k);
    for (int k = doneFrom - 1; k >= hitFrom; --k)
        catchUp (k);

    return static_cast<int> (best - v);
}

bool PitchShifter::writeGrain (bool fromNewestIfLate) noexcept
{
    const int b = grainForUse();
    const int hop = b - std::max (b / 4, 1);
    const int s = searchRadius (b);
    const int needed = s + std::max (b, tailLength);
    auto v = static_cast<int64_t> (std::llround (analysisPosition));

    if (fromNewestIfLate && v >= 0 && resampledCount < v + needed && resampledCount - needed >= 0)
    {
        v = resampledCount - needed;
        analysisPosition = static_cast<double> (v);
    }
    if (v < 0 || resampledCount < v + needed)
        return false;

    spliceGrain (v);
    analysisPosition += static_cast<double> (hop) / std::max (static_cast<double> (targetRatio), 0.000001);
    return true;
}

int64_t PitchShifter::spliceGrain (int64_t v) noexcept
{
    const int b = grainForUse();
    const int overlap = std::max (b / 4, 1);
    const int middle = std::max (b - 2 * overlap, 0);
    const int s = searchRadius (b);

    int64_t p = v;
    if (hasTail && s > 0 && tailLength > 0)
        p = v + findSplicePoint (v, s, b / 4);


    const int fade = hasTail ? std::min (overlap, tailLength) : 0;
    if (fade != fadeWeightsLength)
    {
        // Raised-cosine fade from the old tail (weight 1 at the start) into the new grain, made
        // again only when the grain length changes, a weight at a time as the fade is read.
        fadeWeightsLength = fade;
        fadeWeightsMade = 0;
    }
    if (track != nullptr && fixedLatency > 0)
    {
        readGrainAlongTrack (p, overlap, middle, fade);
        return p;
    }
    for (int j = 0; j < overlap; ++j)
    {
        const auto slot = resampledRing.slot (p + j);
        float outL = resampledRing.data[0][slot];
        float outR = resampledRing.data[1][slot];
        double source = resampledSource[slot];
        if (j < fade)
        {
            const float w = fadeWeight (j);
            outL = w * tail[0][static_cast<size_t> (j)] + (1.0f - w) * outL;
            outR = w * tail[1][static_cast<size_t> (j)] + (1.0f - w) * outR;
            source = w * tailSource[static_cast<size_t> (j)] + (1.0 - w) * source;
        }
        pushOutput (outL, outR, source);
    }
    for (int j = 0; j < middle; ++j)
    {
        const auto slot = resampledRing.slot (p + overlap + j);
        pushOutput (resampledRing.data[0][slot], resampledRing.data[1][slot], resampledSource[slot]);
    }

    tailLength = std::min (overlap, maxOverlap);
    tailEnergy = 0.0;
    tailSilent = true;
    for (int j = 0; j < tailLength; ++j)
    {
        const auto slot = resampledRing.slot (p + overlap + middle + j);
        const float l = resampledRing.data[0][slot];
        const float r = resampledRing.data[1][slot];
        tail[0][static_cast<size_t> (j)] = l;
        tail[1][static_cast<size_t> (j)] = r;
        tailSource[static_cast<size_t> (j)] = resampledSource[slot];
        tailEnergy += static_cast<double> (l) * l;
        tailSilent = tailSilent && l == 0.0f && r == 0.0f;
    }
    hasTail = true;
    // A new tail: nothing scored ahead holds for it until the next grain is planned.
    clearScoresAhead();
    return p;
}

void PitchShifter::pushOutput (float left, float right, double source) noexcept
{
    if (outputWriteCount - outputReadCount >= outputRing.size)
        ++outputReadCount;
    const auto slot = outputRing.slot (outputWriteCount);
    outputRing.data[0][slot] = left;
    outputRing.data[1][slot] = right;
    outputSource[slot] = source;
    ++outputWriteCount;
}

double PitchShifter::grainRatio() noexcept
{
    return inProgress.ratioAlong (inProgress.source, inProgress.piece);
}

inline void PitchShifter::readInputAt (double at, float& l, float& r, InputCursor& cursor) const noexcept
{
    // Taps outside what the grain may read are held at its ends: a grain made over later blocks
    // must not see input that came in after it was spliced.
    const auto i = static_cast<int64_t> (at);
    dsp::sincRead::Weights weights;
    dsp::sincRead::weightsAt (*sincTable, static_cast<float> (at - static_cast<double> (i)), weights);
    const auto lowest = static_cast<int64_t> (inProgress.oldest);
    const auto highest = static_cast<int64_t> (inProgress.newest) + 1;
    const auto first = i - dsp::sincRead::tapsBefore;
    const auto start = std::max (first, lowest);
    const auto from = inputRing.slotFrom (start, cursor.index, cursor.slot);
    cursor.index = start;
    cursor.slot = from;
    constexpr int taps = dsp::sincRead::taps;
    const float* left = inputRing.data[0].data();
    const float* right = inputRing.data[1].data();
    if (first == start && first + taps - 1 <= highest && from + taps <= inputRing.data[0].size())
    {
        l = dsp::sincRead::apply (weights, left + from);
        r = dsp::sincRead::apply (weights, right + from);
        return;
    }
    float heldLeft[taps], heldRight[taps];
    for (int k = 0; k < taps; ++k)
    {
        const auto slot = inputRing.slotFrom (std::clamp (first + k, lowest, highest), start, from);
        heldLeft[k] = left[slot];
        heldRight[k] = right[slot];
    }
    l = dsp::sincRead::apply (weights, heldLeft);
    r = dsp::sincRead::apply (weights, heldRight);
}

float PitchShifter::readLeftLinearly (double at, InputCursor& cursor) const noexcept
{
    const auto i = static_cast<int64_t> (at);
    const auto f = static_cast<float> (at - static_cast<double> (i));
    const auto from = inputRing.slotFrom (i, cursor.index, cursor.slot);
    cursor.index = i;
    cursor.slot = from;
    return inputRing.between (0, from, f);
}

void PitchShifter::readGrainAlongTrack (int64_t p, int overlap, int middle, int fade) noexcept
{
    // The grain starts where the splice found its match, and from there reads the voice itself at
    // the ratio the track gives each stretch of it.
    auto& g = inProgress;
    g.track = *track;
    g.source = resampledSource[resampledRing.slot (p)];
    g.oldest = static_cast<double> (std::max<int64_t> (inputCount - inputReach + 1, 0));
    g.newest = static_cast<double> (std::max<int64_t> (inputCount - 2, 0));
    g.fallback = currentRatio;
    g.piece = g.track.pieceAt (g.source, g.fallback);

    // The search matched the tail against the voice as it was resampled when it came in; read at
    // the track's ratio the stretch drifts from that by the ratios' difference over the tail, so
    // the start is set again within that reach against the stretch as it will be read.
    if (fade > 0 && tailEnergy > 0.0)
    {
        const double ringRatio = resampledSource[resampledRing.slot (p + 1)] - g.source;
        const double drift = std::abs (grainRatio() - ringRatio) * tailLength;
        const int reach = std::min (static_cast<int> (std::ceil (drift)) + 1, maxTrackReach);
        const int count = tailLength + 2 * reach;
        // The stretch from reach samples early, read once; candidate k starts k samples into it.
        g.source -= reach * grainRatio();
        // Only scored against the tail, not heard: the left channel read linearly is enough.
        auto cursor = grainCursor();
        for (int j = 0; j < count; ++j)
        {
            const float l = readLeftLinearly (std::clamp (g.source, g.oldest, g.newest), cursor);
            trackScratch[static_cast<size_t> (j)] = l;
            trackScratchSource[static_cast<size_t> (j)] = g.source;
            g.source += grainRatio();
        }
        std::fill (trackScratch.begin() + count, trackScratch.begin() + count + 3, 0.0f);
        const float* x = trackScratch.data();
        double energy = 0.0;
        for (int l = 0; l < tailLength; ++l)
            energy += static_cast<double> (x[l]) * x[l];
        double bestScore = -1.0e18;
        int best = reach;
        double dots[4] = {};
        for (int k = 0; k <= 2 * reach; ++k)
        {
            if (k % 4 == 0)
                tailDots (tail[0].data(), x + k, tailLength, std::min (4, 2 * reach + 1 - k), dots);
            // Of equal scores the one nearest the search's choice.
            const double score = spliceScore (dots[k % 4], energy);
            if (score > bestScore || (score == bestScore && std::abs (k - reach) < std::abs (best - reach)))
            {
                bestScore = score;
                best = k;
            }
            energy += static_cast<double> (x[k + tailLength]) * x[k + tailLength] - static_cast<double> (x[k]) * x[k];
        }
        g.source = trackScratchSource[static_cast<size_t> (best)];
    }

    // The grain's output has its place in the output ring now; its samples follow.
    g.length = overlap + middle;
    g.fade = fade;
    g.tailCount = std::min (overlap, maxOverlap);
    g.done = 0;
    g.outputFrom = outputWriteCount;
    g.active = true;
    outputWriteCount += g.length;
    trackedSourceSum = 0.0;
    // The tail is about to change: nothing scored ahead holds for it.
    clearScoresAhead();
}

MIVORA_TARGET_CLONES_AVX2 void PitchShifter::makeGrain (int steps) noexcept
{
    auto& g = inProgress;
    if (!g.active)
        return;
    const int total = g.length + g.tailCount;
    const auto until = static_cast<int> (std::min<int64_t> (total, static_cast<int64_t> (g.done) + steps));

    // Kept in locals while the samples are made: the stores to the rings could otherwise alias them.
    double source = g.source;
    auto piece = g.piece;
    double sum = trackedSourceSum;
    int done = g.done;
    const auto ratioHere = [&] { return g.ratioAlong (source, piece); };
    const double oldest = g.oldest, newest = g.newest;
    auto cursor = grainCursor();
    const auto read = [&] (float& l, float& r) { readInputAt (std::clamp (source, oldest, newest), l, r, cursor); };

    const int outputUntil = std::min (until, g.length);
    if (done < outputUntil)
    {
        float* outL = outputRing.data[0].data();
        float* outR = outputRing.data[1].data();
        double* outSource = outputSource.data();
        const auto ringSize = outputRing.data[0].size();
        auto slot = outputRing.slot (g.outputFrom + done);
        for (; done < outputUntil; ++done)
        {
            const int j = done;
            float l, r;
            read (l, r);
            double heard = source;
            if (j < g.fade)
            {
                const float w = fadeWeight (j);
                l = w * tail[0][static_cast<size_t> (j)] + (1.0f - w) * l;
                r = w * tail[1][static_cast<size_t> (j)] + (1.0f - w) * r;
                heard = w * tailSource[static_cast<size_t> (j)] + (1.0 - w) * source;
            }
            outL[slot] = l;
            outR[slot] = r;
            outSource[slot] = heard;
            slot = slot + 1 < ringSize ? slot + 1 : 0;
            sum += source;
            source += ratioHere();
        }
    }

    // The new tail replaces the old once the fade has read it.
    if (done == g.length && done < until)
    {
        tailEnergy = 0.0;
        tailSilent = true;
    }
    if (done < until)
    {
        double energy = tailEnergy;
        bool silent = tailSilent;
        for (; done < until; ++done)
        {
            const auto j = static_cast<size_t> (done - g.length);
            float l, r;
            read (l, r);
            tail[0][j] = l;
            tail[1][j] = r;
            tailSource[j] = source;
            energy += static_cast<double> (l) * l;
            silent = silent && l == 0.0f && r == 0.0f;
            sum += source;
            source += ratioHere();
        }
        tailEnergy = energy;
        tailSilent = silent;
    }

    g.source = source;
    g.piece = piece;
    g.done = done;
    trackedSourceSum = sum;
    if (done < total)
        return;
    g.active = false;
    tailLength = g.tailCount;
    hasTail = true;
    clearScoresAhead();
    placeNextGrain (trackedSourceSum);
}

void PitchShifter::makeGrainShare (int numSamples) noexcept
{
    if (!inProgress.active)
        return;
    // Made by the time half the grain's output is read, so the next splice's scores still have
    // the rest of it to be spread over.
    const int left = inProgress.length + inProgress.tailCount - inProgress.done;
    const int64_t readsLeft = inProgress.length / 2 - (outputReadCount - inProgress.outputFrom);
    if (readsLeft <= numSamples)
    {
        makeGrain (left);
        return;
    }
    makeGrain (static_cast<int> ((static_cast<int64_t> (left) * numSamples + readsLeft - 1) / readsLeft));
}
