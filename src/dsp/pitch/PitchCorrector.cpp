#include "dsp/pitch/PitchCorrector.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "dsp/blocks/DspUtils.h"
#include "dsp/blocks/Simd.h"

namespace
{
constexpr std::array<int, 7> majorOffsets{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> minorOffsets{0, 2, 3, 5, 7, 8, 10};

#if MIVORA_SIMD_X86
// Four lags at a time of what scoreAt gives one at a time: the square root, the division and the
// rounding to float are exact in both, so the scores are the same to the bit. Returns the first
// lag left for scoreAt.
MIVORA_TARGET ("avx2") int scoreLagsAvx2 (const float* correlation, const double* energyPrefix,
                                                      int window, double e0, int from, int to, float* out) noexcept
{
    const __m256d zero = _mm256_setzero_pd();
    const __m256d smallest = _mm256_set1_pd (0.000000001);
    const __m256d frameEnergy = _mm256_set1_pd (e0);
    int j = from;
    for (; j + 4 <= to + 1; j += 4)
    {
        const __m256d difference =
            _mm256_sub_pd (_mm256_loadu_pd (energyPrefix + j + window), _mm256_loadu_pd (energyPrefix + j));
        // (0 > e ? 0 : e), as std::max (e, 0.0) orders it.
        const __m256d e = _mm256_max_pd (zero, difference);
        const __m256d norm = _mm256_sqrt_pd (_mm256_mul_pd (e, frameEnergy));
        const __m256d r = _mm256_div_pd (_mm256_cvtps_pd (_mm_loadu_ps (correlation + j)), norm);
        const __m256d valid = _mm256_cmp_pd (norm, smallest, _CMP_GE_OQ);
        _mm_storeu_ps (out + j, _mm256_cvtpd_ps (_mm256_blendv_pd (zero, r, valid)));
    }
    return j;
}

#endif

// The first of [from, to] with the highest score, if that is above 0 (-1 otherwise): where a scan
// keeping the best so far would stop. On x86 the highest is found four at a time first (a NaN
// is passed over either way), then the first lag that has it.
int firstHighestAboveZero (const float* score, int from, int to) noexcept
{
    float best = 0.0f;
    int j = from;
#if MIVORA_SIMD_X86
    __m128 highest = _mm_setzero_ps();
    for (; j + 4 <= to + 1; j += 4)
        highest = _mm_max_ps (_mm_loadu_ps (score + j), highest);
    float lanes[4];
    _mm_storeu_ps (lanes, highest);
    for (const float lane : lanes)
        best = lane > best ? lane : best;
#endif
    for (; j <= to; ++j)
        best = score[j] > best ? score[j] : best;
    if (!(best > 0.0f))
        return -1;
    for (j = from; score[j] != best; ++j)
    {
    }
    return j;
}
} // namespace

void PitchCorrector::prepare (const juce::dsp::ProcessSpec& processSpec)
{
    sampleRate =
        (std::isfinite (processSpec.sampleRate) && processSpec.sampleRate > 0.0) ? processSpec.sampleRate : 44100.0;

    // Lags cover 70 .. 501 Hz at any rate.
    longestLag = std::max (static_cast<int> (sampleRate / 44100.0 * 630.0), 2);
    shortestLag = std::clamp (static_cast<int> (sampleRate / 44100.0 * 88.0), 1, longestLag);

    shifter.setGrainMs (longestGrainMs);
    shifter.prepare ({sampleRate, 1, 2});
    shifter.followTrack (&track);
    shifter.setFixedLatency (
        shifter.latencyNeededFor (std::pow (2.0f, largestCorrectionSemitones / 12.0f), longestGrainMs));

    // The frame of an analysis in flight stays in the ring for the hop its steps run over.
    ringSize = std::max (4 * longestLag, 3 * longestLag + hopSamples);
    analysisRing.assign (static_cast<size_t> (ringSize), 0.0f);
    analysisClear = true;
    // Sized here, never on the audio thread.
    const int frameLength = 3 * longestLag;
    energyPrefix.assign (static_cast<size_t> (frameLength + 1), 0.0);
    correlation.assign (static_cast<size_t> (longestLag + 1), 0.0f);
    lagScores.assign (static_cast<size_t> (longestLag + 1), 0.0f);

    // A circular correlation of the 2L window against the frame is exact for every lag up to
    // L once the transform holds 3L samples. When half that power of two still holds the
    // window, the few products that wrap around (lags near L) are put right directly, which
    // halves the transform at 48, 96 and 192 kHz.
    int size = 1;
    while (size < frameLength)
        size *= 2;
    const int window = 2 * longestLag;
    if (size / 2 >= window && frameLength - size / 2 <= longestLag / 8)
        size /= 2;
    if (fft == nullptr || fft->getSize() != size || fft->getRoomB() < frameLength)
        fft = std::make_unique<RealFft> (size, frameLength);
    frame = fft->timeB();
    std::fill (frame, frame + fft->getRoomB(), 0.0f);

    reset();
}

void PitchCorrector::reset() noexcept
{
    if (!analysisClear)
        std::fill (analysisRing.begin(), analysisRing.end(), 0.0f);
    analysisClear = true;
    ringWrite = 0;
    hopCountdown = hopSamples;
    frameEnd = 0;
    streamCount = 0;
    frameEndCount = 0;
    track.clear();
    analysisInFlight = false;
    nextStep = analysisSteps;
    detectedPeriod = -1;
    correctionSemitones = 0.0f;
    speedGlide.restart();
    amountGlide.restart();
    grainMsSmoothed = longestGrainMs;
    currentNote = -1;
    periodSamples = static_cast<float> (sampleRate / 44100.0) * 200.0f;
    shifter.reset();
}

void PitchCorrector::setKey (int newKey) noexcept
{
    key = std::clamp (newKey, 0, 11);
}

void PitchCorrector::setRetuneSpeed (float speed) noexcept
{
    if (std::isfinite (speed))
        retuneSpeed = std::clamp (speed, 0.0f, 100.0f);
}

void PitchCorrector::setCorrectionAmount (float percent) noexcept
{
    if (std::isfinite (percent))
        correctionAmount = std::clamp (percent, 0.0f, 100.0f);
}

void PitchCorrector::process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept
{
    auto& block = context.getOutputBlock();
    const int numSamples = (int)block.getNumSamples();
    if (!active || context.isBypassed || ringSize <= 0 || numSamples <= 0 || block.getNumChannels() == 0)
        return;
    analysisClear = false;

    float* left = block.getChannelPointer (0);
    float* right = block.getNumChannels() > 1 ? block.getChannelPointer (1) : nullptr;

    int position = 0;
    while (position < numSamples)
    {
        // Chunks end at the hops' ends, where the analysis in flight acts and the next starts, so
        // the output does not depend on where the host's blocks are cut.
        const int chunk = std::min (hopCountdown, numSamples - position);

        // Into the ring in at most two runs (a chunk is at most a hop, which the ring holds).
        dsp::copyIntoRing (analysisRing.data(), ringSize, ringWrite, left + position, chunk);
        ringWrite += chunk;
        if (ringWrite >= ringSize)
            ringWrite -= ringSize;
        streamCount += chunk;

        shifter.setSemitones (correctionSemitones);
        shifter.setMixFraction (1.0f);
        float* channels[] = {left + position, right != nullptr ? right + position : nullptr};
        juce::dsp::AudioBlock<float> chunkBlock (channels, right != nullptr ? 2u : 1u, static_cast<size_t> (chunk));
        shifter.process (juce::dsp::ProcessContextReplacing<float> (chunkBlock));
        position += chunk;
        hopCountdown -= chunk;

        // The steps due by this point of the hop, the last an eighth of a hop before its end. One
        // step per chunk, none where the shifter just spliced a grain, unless that leaves two
        // behind: the analysis is only read at the hop's end, so it comes out the same whenever
        // its steps run, and a step on top of a splice would make the costliest block there is.
        const int due = std::min ((hopSamples - hopCountdown) * (analysisSteps + 1) / hopSamples, analysisSteps);
        const int stepsBefore = nextStep;
        while (nextStep < due - 1)
            runAnalysisStep (nextStep++);
        if (nextStep < due && nextStep == stepsBefore && !shifter.splicedInLastBlock())
            runAnalysisStep (nextStep++);

        if (hopCountdown <= 0)
        {
            if (analysisInFlight)
            {
                while (nextStep < analysisSteps)
                    runAnalysisStep (nextStep++);
                applyAnalysis (detectedPeriod);
                // The voice is held for the shifter's delay: the correction is placed on the
                // middle of the window it was measured on, and the grains read that stretch at it.
                track.add (static_cast<double> (frameEndCount - longestLag) - 0.5,
                           std::pow (2.0, static_cast<double> (correctionSemitones) / 12.0));
            }
            frameEnd = ringWrite;
            frameEndCount = streamCount;
            nextStep = 0;
            analysisInFlight = true;
            hopCountdown = hopSamples;
        }
    }
}

void PitchCorrector::transformWindow() noexcept
{
    // The window, zero-padded to the transform.
    const int window = 2 * longestLag;
    float* a = fft->timeA();
    std::copy (frame, frame + window, a);
    std::fill (a + window, a + fft->getSize(), 0.0f);
    fft->forwardA();
}

void PitchCorrector::transformFrame() noexcept
{
    // The whole frame, already in place, zero-padded to the transform (samples beyond it are
    // handled by the wrap fix in computeCorrelation).
    const int size = fft->getSize();
    const int inB = std::min (3 * longestLag, size);
    std::fill (frame + inB, frame + size, 0.0f);
    fft->forwardB();
}

void PitchCorrector::multiplySpectra() noexcept
{
    // conj(X) * Y, whose inverse is sum_m x[m] y[m + j]; the transform leaves the scaling to us.
    auto* x = fft->spectrumA();
    const auto* y = fft->spectrumB();
    const float normalise = 1.0f / static_cast<float> (fft->getSize());
    for (int k = 0; k < fft->getNumBins(); ++k)
    {
        // Written out: the library's complex product guards against infinities at every bin.
        const float xr = x[k].real(), xi = x[k].imag(), yr = y[k].real(), yi = y[k].imag();
        x[k] = {(xr * yr + xi * yi) * normalise, (xr * yi - xi * yr) * normalise};
    }
}

void PitchCorrector::computeCorrelation() noexcept
{
    const int window = 2 * longestLag;
    const int size = fft->getSize();
    fft->inverseA();
    const float* circular = fft->timeA();

    // Up to a lag of size - window no product wraps: the fix is 0, still added so that a -0
    // comes out +0 as it does below.
    const int unwrapped = std::min (size - window, longestLag);
    for (int j = 0; j <= unwrapped; ++j)
        correlation[static_cast<size_t> (j)] = static_cast<float> (static_cast<double> (circular[j]) + 0.0);
    for (int j = std::max (unwrapped + 1, 0); j <= longestLag; ++j)
    {
        // Products whose partner lies beyond the transform wrapped onto the frame's start.
        double fix = 0.0;
        for (int m = std::max (size - j, 0); m < window; ++m)
            fix += static_cast<double> (frame[static_cast<size_t> (m)]) *
                   (frame[static_cast<size_t> (m + j)] - frame[static_cast<size_t> (m + j - size)]);
        correlation[static_cast<size_t> (j)] = static_cast<float> (circular[j] + fix);
    }
}

float PitchCorrector::scoreAt (int lag, double e0) const noexcept
{
    const int window = 2 * longestLag;
    const double c = correlation[static_cast<size_t> (lag)];
    const double e =
        std::max (energyPrefix[static_cast<size_t> (lag + window)] - energyPrefix[static_cast<size_t> (lag)], 0.0);
    const double norm = std::sqrt (e * e0);
    return norm >= 0.000000001 ? static_cast<float> (c / norm) : 0.0f;
}

int PitchCorrector::detectPeriod() noexcept
{
    frameEnd = ringWrite;
    for (int step = 0; step < analysisSteps; ++step)
        runAnalysisStep (step);
    // A whole analysis ran here; none is left in flight.
    nextStep = analysisSteps;
    analysisInFlight = false;
    return detectedPeriod;
}

void PitchCorrector::runAnalysisStep (int step) noexcept
{
    const int frameLength = 3 * longestLag;
    if (step == 0)
    {
        detectedPeriod = -1;
        frameSilent = ringSize < frameLength || fft == nullptr;
        if (frameSilent)
            return;

        // Newest first: the ring read backwards from the frame's end, in at most two runs.
        const int recent = std::min (frameEnd, frameLength);
        const auto ring = analysisRing.begin();
        std::reverse_copy (ring + (frameEnd - recent), ring + frameEnd, frame);
        std::reverse_copy (ring + (ringSize - (frameLength - recent)), ring + ringSize, frame + recent);

        energyPrefix[0] = 0.0;
        for (int k = 0; k < frameLength; ++k)
            energyPrefix[static_cast<size_t> (k + 1)] =
                energyPrefix[static_cast<size_t> (k)] +
                static_cast<double> (frame[static_cast<size_t> (k)]) * frame[static_cast<size_t> (k)];
        frameEnergy = energyPrefix[static_cast<size_t> (2 * longestLag)];
        frameSilent = frameEnergy <= 0.0;
        return;
    }
    if (frameSilent)
        return;

    if (step == 1)
    {
        transformWindow();
        return;
    }
    if (step == 2)
    {
        transformFrame();
        return;
    }
    if (step == 3)
    {
        multiplySpectra();
        return;
    }
    if (step == 4)
    {
        computeCorrelation();
        return;
    }
    if (step == 6)
    {
        if (detectedPeriod > 0)
            detectedPeriod = refineAtMiddle (detectedPeriod);
        return;
    }

    // Every lag's score once (0 where the lagged stretch is silent, which no test below passes).
    const double e0 = frameEnergy;
    float* score = lagScores.data();
    int j0 = shortestLag;
#if MIVORA_SIMD_X86
    if (dsp::simd::hasAvx2())
        j0 = scoreLagsAvx2 (correlation.data(), energyPrefix.data(), 2 * longestLag, e0, shortestLag, longestLag, score);
#endif
    for (int j = j0; j <= longestLag; ++j)
        score[j] = scoreAt (j, e0);

    // A steady tone correlates almost equally at every multiple of its period, and the best
    // score can fall on three or five periods, whose pitch class is a fifth or a third away.
    // The shortest lag that scores nearly as well is the period itself.
    const auto choosePeriod = [this, score] (float& best)
    {
        int lag = firstHighestAboveZero (score, shortestLag, longestLag);
        best = lag > 0 ? score[lag] : 0.0f;
        if (lag > 0)
        {
            for (int j = shortestLag; j < lag; ++j)
            {
                if (score[j] >= 0.9f * best)
                {
                    // Climb from the rising flank to the top of that peak.
                    float top = score[j];
                    while (j < lag)
                    {
                        const float next = score[j + 1];
                        if (next <= top)
                            break;
                        top = next;
                        ++j;
                    }
                    lag = j;
                    best = top;
                    break;
                }
            }
        }
        return lag;
    };
    float best = 0.0f;
    int lag = choosePeriod (best);

    // A voice whose period is a little shorter than the shortest lag puts the first lags on the
    // falling flank of its peak below the range. The flank is no period: read as one it is some
    // 40 cents flat of the voice and may name the note below, pulling the voice the wrong way.
    // The period's multiples further on are true peaks and name the voice's own note; the first
    // spans two periods already, as the edge's lag does once the octave check below doubles it.
    // Left at that, a voice whose peak sits half a sample below the edge reads the same period
    // whichever side of the edge its peak is found on.
    bool edgeOnFlank = false;
    if (lag > 0 && shortestLag > 1 && scoreAt (shortestLag - 1, e0) > score[shortestLag])
    {
        int flankEnd = shortestLag;
        while (flankEnd < longestLag && score[flankEnd + 1] < score[flankEnd])
            ++flankEnd;
        if (lag <= flankEnd)
        {
            edgeOnFlank = true;
            std::fill (score + shortestLag, score + flankEnd + 1, 0.0f);
            lag = choosePeriod (best);
        }
    }

    // The lower octave wins when it is nearly as good: a period's double also correlates.
    if (lag > 0 && !edgeOnFlank && 2 * lag <= longestLag && score[2 * lag] >= 0.85f * best)
    {
        // A voice above the range is read over several of its periods: a lag that a fraction,
        // below the range, matches nearly as well.
        bool severalPeriods = false;
        for (int k = 2; k <= 8 && !severalPeriods; ++k)
        {
            const int j = static_cast<int> (std::lround (static_cast<double> (lag) / k));
            if (j - 1 < 2)
                break;
            if (j < shortestLag)
                severalPeriods = std::max ({scoreAt (j - 1, e0), scoreAt (j, e0), scoreAt (j + 1, e0)}) >= 0.9f * best;
        }
        best = score[2 * lag];
        lag *= 2;
        // Doubled, the lag carries the rounding of those periods twice, up to 10 cents on the
        // highest notes; the doubled peak's own top is nearer.
        if (severalPeriods)
        {
            const int top = lag;
            for (const int j : {top - 1, top + 1})
                if (j <= longestLag && score[j] > best)
                {
                    best = score[j];
                    lag = j;
                }
        }
    }

    detectedPeriod = (best >= 0.35f && lag >= 0) ? lag : -1;
}

namespace
{
// A dot product in eight float lanes (the compiler keeps them in one register), summed in double.
// Built for AVX2 and for the baseline: each lane does the same float operations either way.
MIVORA_TARGET_CLONES_AVX2 double dotInLanes (const float* a, const float* b, int n) noexcept
{
    using EightLanes = float __attribute__ ((vector_size (32)));
    EightLanes lanes = {};
    int m = 0;
    for (; m + 8 <= n; m += 8)
    {
        EightLanes va, vb;
        std::memcpy (&va, a + m, sizeof (va));
        std::memcpy (&vb, b + m, sizeof (vb));
        lanes += va * vb;
    }
    double sum = 0.0;
    for (int q = 0; q < 8; ++q)
        sum += lanes[q];
    for (; m < n; ++m)
        sum += static_cast<double> (a[m]) * b[m];
    return sum;
}
} // namespace

int PitchCorrector::refineAtMiddle (int lag) const noexcept
{
    // The long window blends the pitch over 28 ms; two periods about its middle say which pitch
    // is there, so the correction placed on the middle changes where the voice changes. The
    // peak is climbed from the long window's lag (the octave and the note stay as it chose).
    const int window = 2 * lag;
    const int from = longestLag - lag;
    const int frameLength = 3 * longestLag;
    if (from < 0)
        return lag;
    const auto energy = [this] (int start, int length)
    {
        return std::max (energyPrefix[static_cast<size_t> (start + length)] - energyPrefix[static_cast<size_t> (start)],
                         0.0);
    };
    const double e0 = energy (from, window);
    const float* x = frame + from;
    const auto scoreAtLag = [&] (int j)
    {
        if (j < shortestLag || j > longestLag || from + window + j > frameLength)
            return -2.0;
        const double norm = std::sqrt (e0 * energy (from + j, window));
        return norm > 1.0e-12 ? dotInLanes (x, x + j, window) / norm : -2.0;
    };
    const int chosen = lag;
    double here = scoreAtLag (lag);
    if (here < -1.0)
        return lag;
    // Climbed in steps that halve down to one sample (a long period takes few looks), at most
    // the largest correction's reach either way.
    const int reach = std::max (lag / 10, 1);
    for (int step = std::max (lag / 64, 1);; step /= 2)
    {
        for (const int direction : {step, -step})
        {
            bool moved = false;
            for (double next = scoreAtLag (lag + direction);
                 next > here && std::abs (lag + direction - chosen) <= reach; next = scoreAtLag (lag + direction))
            {
                here = next;
                lag += direction;
                moved = true;
            }
            if (moved)
                break;
        }
        if (step == 1)
            break;
    }
    // On a steady voice the whole window reads the period more closely; the middle only
    // overrides it where the voice clearly moved (more than a hundredth of the period).
    return std::abs (lag - chosen) * 100 > chosen ? lag : chosen;
}

void PitchCorrector::applyAnalysis (int detected) noexcept
{
    if (detected > 0)
        periodSamples +=
            std::clamp (static_cast<float> (detected) - periodSamples, -0.25f * periodSamples, 0.25f * periodSamples);

    const double rate = std::max (sampleRate, 1.0);
    const double hopMs = 512000.0 / rate;

    // The grain spans two periods, kept within what splices cleanly on a voice.
    const double grainTarget = std::clamp (static_cast<double> (periodSamples) * 1000.0 / rate * 2.0, 12.0,
                                           static_cast<double> (longestGrainMs));
    grainMsSmoothed += static_cast<float> ((1.0 - std::exp (-hopMs / 100.0)) * (grainTarget - grainMsSmoothed));
    shifter.setGrainMs (grainMsSmoothed);

    const float shift = snapToScale (static_cast<float> (rate / periodSamples));

    const double glideShare = std::min (hopMs / 70.0, 1.0);
    const float speed = speedGlide.next (retuneSpeed, glideShare);
    const float amount = amountGlide.next (correctionAmount, glideShare);
    const double tau = std::max (400.0 - speed * 395.0 / 100.0, 0.001);
    const double k = 1.0 - std::exp (-hopMs / tau);
    correctionSemitones += static_cast<float> (k * (amount * 0.01 * shift - correctionSemitones));
}

float PitchCorrector::semitoneOffset (float from, float to) noexcept
{
    float d = std::fmod (to - from + 18.0f, 12.0f);
    if (d < 0.0f)
        d += 12.0f;
    return d - 6.0f;
}

float PitchCorrector::snapToScale (float hz) noexcept
{
    if (!(hz > 0.0f) || !std::isfinite (hz))
        return correctionSemitones;

    const double midi = 12.0 * std::log2 (static_cast<double> (hz) / 440.0) + 69.0;
    auto pc = static_cast<float> (std::fmod (midi, 12.0));
    if (pc < 0.0f)
        pc += 12.0f;
    if (pc >= 12.0f)
        pc -= 12.0f;

    int notes[12];
    int count = 0;
    if (scale == 0)
        for (int i = 0; i < 12; ++i)
            notes[count++] = i;
    else
        for (int offset : (scale == 1 ? majorOffsets : minorOffsets))
            notes[count++] = (key + offset) % 12;

    int nearest = notes[0];
    float nearestDistance = std::abs (semitoneOffset (pc, static_cast<float> (nearest)));
    bool heldNoteInScale = false;
    for (int i = 0; i < count; ++i)
    {
        heldNoteInScale = heldNoteInScale || notes[i] == currentNote;
        const float distance = std::abs (semitoneOffset (pc, static_cast<float> (notes[i])));
        if (distance < nearestDistance)
        {
            nearest = notes[i];
            nearestDistance = distance;
        }
    }

    // Hysteresis keeps a voice between two notes from flipping; a note that left the scale
    // (the key or scale changed) is let go at once.
    if (currentNote < 0 || !heldNoteInScale)
        currentNote = nearest;
    else if (nearest != currentNote &&
             nearestDistance < std::abs (semitoneOffset (pc, static_cast<float> (currentNote))) - 0.15f)
        currentNote = nearest;

    return semitoneOffset (pc, static_cast<float> (currentNote));
}
