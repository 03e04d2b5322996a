#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

#include "dsp/pitch/PitchShifter.h"
#include "dsp/blocks/RealFft.h"

// Pulls the voice towards the notes of a key and scale. Every 512 samples the period of
// channel 0 is estimated by normalised autocorrelation (with an octave check and a voicing
// threshold), smoothed, snapped to the nearest scale note with hysteresis, and a correction
// in semitones moves towards that note at the retune speed. A fully wet PitchShifter, whose
// grain follows the detected period, applies the correction to both channels.
//
// While processing, each analysis runs in steps spread over the following 512 samples, so no
// single block carries a whole analysis at high rates and small blocks. The shifter holds the
// voice for its delay anyway, so each correction is placed on the middle of the window it was
// measured on (a PitchTrack) and the grains read that stretch of voice at it: the correction
// meets the voice it was measured on, not the voice that came in after the analysis.
class PitchCorrector final
{
public:
    static constexpr int hopSamples = 512;
    // The grain follows two periods of the voice up to this; with the splice search's reach it
    // sets the delay, which is fixed so the host can be told it.
    static constexpr float longestGrainMs = 20.0f;
    // The largest correction the scales ask for, with the hysteresis' overshoot: beyond it a
    // grain may come a little later than the fixed delay.
    static constexpr float largestCorrectionSemitones = 1.5f;

    PitchCorrector() = default;

    // Sizes every analysis buffer and plans the correlation FFT; nothing allocates later.
    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    void setActive (bool shouldBeActive) noexcept { active = shouldBeActive; }
    // 0 .. 11 = C .. B, clamped.
    void setKey (int newKey) noexcept;
    // 0 chromatic, 1 major, anything else natural minor.
    void setScale (int newScale) noexcept { scale = newScale; }
    // 0 .. 100: 0 settles over about 400 ms, 100 over about 5 ms.
    void setRetuneSpeed (float speed) noexcept;
    // Percent of the full correction, 0 .. 100.
    void setCorrectionAmount (float percent) noexcept;

    // In place; channel 0 is analysed, channels 0 and 1 are shifted alike.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Period of the newest analysis window in samples, or -1 when unvoiced (a whole analysis at
    // once, public so it can be checked on its own).
    int detectPeriod() noexcept;
    // Shift in semitones that puts a pitch of hz on the held scale note (updates that note).
    float snapToScale (float hz) noexcept;
    // Signed distance in semitones between two pitch classes, -6 to just under +6.
    static float semitoneOffset (float from, float to) noexcept;

    // The voice's delay in samples, the same at every correction including 0.
    int getLatencySamples() const noexcept { return shifter.getLatencySamples(); }

    float getCorrectionSemitones() const noexcept { return correctionSemitones; }
    float getPeriodSamples() const noexcept { return periodSamples; }
    int getCurrentNote() const noexcept { return currentNote; }
    float getGrainMs() const noexcept { return grainMsSmoothed; }
    int getLongestLag() const noexcept { return longestLag; }
    int getShortestLag() const noexcept { return shortestLag; }

private:
    // One analysis in steps: the frame and its energies, the window's transform, the frame's,
    // their product, the correlation from it, the choice of period, its refinement about the
    // window's middle.
    static constexpr int analysisSteps = 7;
    void runAnalysisStep (int step) noexcept;
    // Acts on a detected period (-1: unvoiced): smoothing, grain, note and correction.
    void applyAnalysis (int detected) noexcept;
    // The period two periods about the frame's middle show, near the whole window's lag.
    int refineAtMiddle (int lag) const noexcept;
    void transformWindow() noexcept;
    void transformFrame() noexcept;
    // conj(window) * frame into the window's spectrum, scaled for the inverse transform.
    void multiplySpectra() noexcept;
    // The product's inverse: the correlation at every lag, with the wrap put right.
    void computeCorrelation() noexcept;
    // The normalised correlation at a lag, 0 where the lagged stretch is silent.
    float scoreAt (int lag, double e0) const noexcept;

    PitchShifter shifter;
    // Each analysis's correction, placed on the voice it was measured on.
    PitchTrack track;
    // Samples taken in since the reset, and that count where the analysis in flight's frame ends.
    int64_t streamCount = 0;
    int64_t frameEndCount = 0;
    double sampleRate = 44100.0;
    bool active = true;
    int key = 0;
    int scale = 0;
    float retuneSpeed = 35.0f;
    float correctionAmount = 100.0f;
    // The speed and amount the analyses apply: a change reaches them over 70 ms of analyses (the
    // first analysis after a reset takes them as they are).
    struct Glide
    {
        float heard = 0.0f;
        float towards = 0.0f;
        float step = 0.0f;
        bool fresh = true;

        float next (float target, double share) noexcept
        {
            if (fresh)
            {
                fresh = false;
                heard = towards = target;
            }
            else if (target != towards)
            {
                towards = target;
                step = static_cast<float> (std::abs (target - heard) * share);
            }
            heard = std::abs (towards - heard) <= step ? towards : heard + (towards > heard ? step : -step);
            return heard;
        }
        void restart() noexcept { fresh = true; }
    };
    Glide speedGlide, amountGlide;

    std::vector<float> analysisRing;
    // Nothing has been written to the ring since it was last cleared.
    bool analysisClear = false;
    int ringWrite = 0;
    int ringSize = 0;
    // The analysis in flight: the ring position its frame ends at, the next step to run
    // (analysisSteps when none is in flight) and what it found.
    int frameEnd = 0;
    bool analysisInFlight = false;
    int nextStep = analysisSteps;
    bool frameSilent = false;
    int detectedPeriod = -1;
    double frameEnergy = 0.0;
    // The analysis frame, newest first. It lives in the transform's second input, which has room
    // for all of it, and is transformed where it is.
    float* frame = nullptr;
    float periodSamples = 200.0f;
    int hopCountdown = 0;
    int currentNote = -1;
    float correctionSemitones = 0.0f;
    float grainMsSmoothed = longestGrainMs;

    int longestLag = 630;
    int shortestLag = 88;

    // Correlation of the window with every lag by FFT, and running sums of squares for the
    // lagged energies: the same scores as the direct sums for a fraction of the work.
    std::unique_ptr<RealFft> fft;
    std::vector<double> energyPrefix;
    std::vector<float> correlation;
    std::vector<float> lagScores;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchCorrector)
};
