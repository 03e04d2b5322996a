#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/GlidingValue.h"
#include "dsp/blocks/SincRead.h"
#include "dsp/pitch/PitchTrack.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

// Time-domain pitch shifter for a stereo pair: a linear resampler reads the input at the
// pitch ratio, then a grain stage lays the resampled signal back down at the input's speed,
// splicing each grain where it best matches the previous grain's tail (normalised
// cross-correlation) and joining them with a raised-cosine crossfade.
//
// The wet path is delayed by about a grain plus the splice search's reach (a quarter grain, or
// half a period of the lowest voice served, whichever is more), more or less with the ratio and
// wandering with the splice points. The dry share of the mix is read from a delay line at the
// wet path's own measured delay, so a partial mix blends two copies of the voice that start
// together instead of one that echoes the other.
//
// With a fixed latency set, the shifter instead holds the whole voice at that delay, one a host
// can be told: the dry share is read exactly there, each grain is taken from where its mean delay
// lands there (the splices still move single grains by up to a period), at a ratio of 1 the
// delayed input itself is the output (faded against the grains when the ratio leaves or returns
// to 1), and a mix of 0 still delays. Grains only start where there is sound, so the output does
// not depend on how the stream was cut into blocks or when the shifter last rested in silence.
// Following a pitch track, the grains read the input itself along it, band-limited (a windowed
// sinc) rather than linearly: a corrected voice keeps its top.
class PitchShifter final
{
public:
    PitchShifter() = default;

    // Sizes every buffer (the block size is not needed: processing runs sample by sample).
    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // Pitch in semitones (clamped to +-24); a change glides over 10 ms.
    void setSemitones (float semitones);
    // The same as a frequency ratio (clamped to 0.25 .. 4).
    void setRatio (float ratio);

    // Wet share in PERCENT, 0 .. 100 (the Stage amounts are wired straight to this); a change
    // glides over 20 ms.
    void setMix (float percent);
    // Wet share as a FRACTION, 0 .. 1: setMixFraction (1.0f) is fully shifted, no dry signal.
    void setMixFraction (float fraction);

    // Grain length in ms, clamped to 5 .. 80 (and to 80 ms of samples at the prepared rate).
    void setGrainMs (float ms);

    // Holds the voice at a fixed delay in samples (0: the free-running delay above). Call after
    // prepare and before processing.
    void setFixedLatency (int samples) noexcept;
    // The fixed delay in force, 0 when free-running.
    int getLatencySamples() const noexcept { return fixedLatency; }
    // The smallest fixed delay at which grains of grainMs are ready in time at every ratio up to
    // maxRatio (after prepare).
    int latencyNeededFor (float maxRatio, float grainMs) const noexcept;

    // With a fixed latency: each grain reads the voice at the ratio the track gives where it is
    // taken from, rather than at the ratio in force when that voice came in (nullptr: off).
    void followTrack (const PitchTrack* newTrack) noexcept { track = newTrack; }

    // In place. A one-channel block is treated as a pair of identical channels and only channel 0
    // is written; channels past the second pass unchanged. Any block length works, including 0.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    float getMix() const noexcept { return mix.getTarget(); }
    float getCurrentRatio() const noexcept { return currentRatio; }
    float getTargetRatio() const noexcept { return targetRatio; }
    float getGrainMs() const noexcept { return grainMs; }
    int getGrainSamples() const noexcept { return grainSamples; }
    int getMaxGrainSamples() const noexcept { return maxGrainSamples; }
    // How far the dry share of the mix lags the input (the delay it is moving to, while a
    // change is being crossfaded).
    int getDryDelaySamples() const noexcept { return dryFadeRemaining > 0 ? dryNextDelay : dryDelay; }
    bool isPrepared() const noexcept { return prepared; }
    // Whether the last block processed spliced a grain with a fixed latency, the costliest thing
    // the shifter does in one place: other work can be kept out of that block.
    bool splicedInLastBlock() const noexcept { return splicedInBlock; }

private:
    struct Ring
    {
        std::vector<float> data[2];
        int64_t size = 0;
        double inverseSize = 1.0;

        void resize (int64_t n);
        void clear();
        // position % size for the non-negative stream positions, without a 64-bit division per
        // sample: the quotient from the reciprocal is off by one at most and put right.
        size_t slot (int64_t position) const noexcept
        {
            const auto quotient = static_cast<int64_t> (static_cast<double> (position) * inverseSize);
            auto rest = position - quotient * size;
            rest += rest < 0 ? size : 0;
            rest -= rest >= size ? size : 0;
            return static_cast<size_t> (rest);
        }
        // The same for a position a little ahead of one whose slot is known: the readers step
        // through the stream, so most positions are reached without the reciprocal.
        size_t slotFrom (int64_t position, int64_t known, size_t knownSlot) const noexcept
        {
            const auto ahead = position - known;
            if (ahead < 0 || ahead >= size)
                return slot (position);
            const auto stepped = knownSlot + static_cast<size_t> (ahead);
            return stepped >= static_cast<size_t> (size) ? stepped - static_cast<size_t> (size) : stepped;
        }
        // Channel ch read linearly a fraction f of the way from the sample in slot at to the
        // next one.
        float between (int ch, size_t at, float f) const noexcept
        {
            const auto next = at + 1 < data[ch].size() ? at + 1 : 0;
            return (1.0f - f) * data[ch][at] + f * data[ch][next];
        }
    };

    // right may be nullptr for a mono stream.
    void processPair (float* left, float* right, int numSamples) noexcept;
    void pushInput (float left, float right) noexcept;
    void resampleAhead() noexcept;
    bool writeGrain (bool fromNewestIfLate) noexcept;
    void pushOutput (float left, float right, double source) noexcept;
    void processFixed (float* left, float* right, int numSamples) noexcept;
    // Whether the block can run each stage over the whole block in turn (processFixedInBulk):
    // it splices and makes no grain and does not move to or from resting at a ratio of 1.
    bool fixedBlockRunsInBulk (int numSamples) const noexcept;
    // Whether the block rests at a ratio of 1 throughout, the grains faded out and all made.
    bool restsInBlock() const noexcept;
    void processFixedInBulk (float* left, float* right, int numSamples, GlidingValue::Ramp& ramp) noexcept;
    void processFixedBySample (float* left, float* right, int numSamples, GlidingValue::Ramp& ramp) noexcept;
    bool resampleNext() noexcept;
    void resampleAll() noexcept;
    // resampleAll over a whole block's input at once.
    void resampleBlock() noexcept;
    bool writeGrainAtLatency() noexcept;
    // Writes a grain spliced near v; returns where it was taken from.
    int64_t spliceGrain (int64_t v) noexcept;
    // The grain spliced at p read from the input along the track, its tail kept for the next:
    // where it starts is settled here, and its samples are made by makeGrain.
    void readGrainAlongTrack (int64_t p, int overlap, int middle, int fade) noexcept;
    // The ratio along the track where the grain being made has come to.
    double grainRatio() noexcept;
    // Where a read of the input ring was last: the next read, a little further on, steps from it.
    struct InputCursor
    {
        int64_t index = 0;
        size_t slot = 0;
    };
    // A cursor at the oldest input the grain being made may read.
    InputCursor grainCursor() const noexcept
    {
        const auto oldest = static_cast<int64_t> (inProgress.oldest);
        return {oldest, inputRing.slot (oldest)};
    }
    // The left input between its samples at stream position at, read linearly.
    float readLeftLinearly (double at, InputCursor& cursor) const noexcept;
    // The input between its samples at stream position at, band-limited, with the taps held
    // within what the grain being made may read.
    void readInputAt (double at, float& l, float& r, InputCursor& cursor) const noexcept;
    // Makes up to steps more samples of the grain read along the track (its output, then its
    // tail); the last one places the next grain.
    void makeGrain (int steps) noexcept;
    // The grain's share for a block of numSamples: all of it by the time half its output is read.
    void makeGrainShare (int numSamples) noexcept;
    void finishGrain() noexcept
    {
        if (inProgress.active)
            makeGrain (std::numeric_limits<int>::max());
    }
    // Holds the grains' mean delay on the latency and plans the next splice's scores, from the
    // sum of the input positions the grain just taken covers.
    void placeNextGrain (double sourceSum) noexcept;
    // The raised-cosine fade's weight at j of fadeWeightsLength, made the first time it is read.
    float fadeWeight (int j) noexcept
    {
        while (fadeWeightsMade <= j)
        {
            fadeWeights[static_cast<size_t> (fadeWeightsMade)] =
                static_cast<float> (0.5 * (1.0 - std::cos (juce::MathConstants<double>::pi * fadeWeightsMade /
                                                               fadeWeightsLength +
                                                           juce::MathConstants<double>::pi)));
            ++fadeWeightsMade;
        }
        return fadeWeights[static_cast<size_t> (j)];
    }
    // The grains' mean delay at which the voice is heard at the fixed latency.
    double heardLatency (int grain, double ratio) const noexcept;
    int grainForUse() const noexcept;
    // Splice search radius for a grain: a quarter grain, or half the period of the lowest
    // shifted voice if that is more.
    int searchRadius (int grain) const noexcept;
    int findSplicePoint (int64_t v, int s, int freeRadius) noexcept;
    // How well a candidate's stretch matches the tail, from their dot product and its energy.
    double spliceScore (double dot, double energy) const noexcept;
    // What a candidate loses for lying distance from the grain's place, in its two parts (taken
    // off a score one after the other).
    struct SplicePenalty
    {
        double far = 0.0;
        double pull = 0.0;
        double total() const noexcept { return far + pull; }
    };
    SplicePenalty splicePenalty (int distance, int s, int freeRadius) const noexcept;
    // Whether the energy slid to this value is close enough to the stretch's own that its
    // score cannot exceed highestScore.
    bool energyTrusted (double energy) const noexcept { return energy >= 0.000001 * loudestEnergy; }
    // The left resampled stretch [from, from + count): in the ring, or copied out where it wraps.
    const float* leftStretch (int64_t from, int count) noexcept;
    void clearScoresAhead() noexcept;
    // Scores ahead the splice candidates the next grain is expected to search, a share per block,
    // so the search does not land whole inside the block that needs the grain.
    void scoreAhead (int numSamples) noexcept;
    void planScoresAhead (int64_t expectedSplice, int radius) noexcept;
    // Left resampled samples [from, from + count) in order, copied out of the ring.
    void copyLeft (int64_t from, int count, float* dest) const noexcept;
    int expectedWetDelay() const noexcept;
    void followWetDelay (double lag) noexcept;
    float readDry (int ch) const noexcept;

    double sampleRate = 44100.0;
    bool prepared = false;
    const PitchTrack* track = nullptr;
    const dsp::sincRead::Table* sincTable = nullptr;
    // The sum of the input positions the last grain read along the track covered.
    double trackedSourceSum = 0.0;
    // The stretch a grain read along the track is re-matched on, and where each sample came from.
    std::vector<float> trackScratch;
    std::vector<double> trackScratchSource;
    int maxTrackReach = 1;
    // Nothing has run through the lines since they were last cleared.
    bool linesClear = false;
    bool splicedInBlock = false;

    GlidingValue mix;
    float currentRatio = 1.0f;
    float targetRatio = 1.0f;
    // The last shift in semitones and its ratio: callers set it at every block.
    float lastSemitones = std::numeric_limits<float>::quiet_NaN();
    float lastSemitoneRatio = 1.0f;
    int glideSamples = 441;
    int glideRemaining = 0;
    float glideStep = 0.0f;

    float grainMs = 20.0f;
    int grainSamples = 882;
    int maxGrainSamples = 0;
    int maxOverlap = 0;
    int maxSearch = 0;
    int periodSearch = 1;
    // The lowest fundamental the shifters serve after shifting (a deep voice taken down a
    // tritone), with room to spare.
    static constexpr double lowestShiftedVoiceHz = 50.0;

    Ring inputRing;
    int64_t inputCount = 0;
    // inputCount's slot in the ring, kept alongside it.
    size_t inputSlot = 0;
    double readPosition = 0.0;
    // The whole input position the resampler read last and its slot in the ring.
    int64_t readIndex = 0;
    size_t readSlot = 0;

    Ring resampledRing;
    // Input position each resampled sample was read from (same slots as resampledRing).
    std::vector<double> resampledSource;
    int64_t resampledCount = 0;
    // resampledCount's slot in the ring, kept alongside it.
    size_t resampledSlot = 0;
    double analysisPosition = 0.0;

    bool hasTail = false;
    std::vector<float> tail[2];
    std::vector<double> tailSource;
    int tailLength = 0;
    double tailEnergy = 0.0;

    Ring outputRing;
    // Input position behind each shifted sample (same slots as outputRing), from which the
    // wet path's delay is measured as it is read.
    std::vector<double> outputSource;
    int64_t outputWriteCount = 0;
    int64_t outputReadCount = 0;

    std::vector<float> dryLine[2];
    int dryPosition = 0;

    // The dry tap follows the wet delay: the delay is averaged over lagWindow shifted samples,
    // and when the average strays from the tap by more than the wet delay's own wander in that
    // window, the tap moves there with a short crossfade.
    int dryDelay = 0;
    int dryNextDelay = 0;
    int dryFadeLength = 1;
    int dryFadeRemaining = 0;
    int lagWindow = 1;
    double lagToleranceLimit = 1.0;
    int lagCount = 0;
    double lagSum = 0.0;
    double lagLow = 0.0;
    double lagHigh = 0.0;

    // Fixed-latency mode: the delay, the newest input that was not silence, the grains' share
    // against the delayed input (0 while the ratio rests at 1) gliding by grainShareStep, and how
    // far the grains are taken off their nominal place to hold their mean delay on the latency.
    int fixedLatency = 0;
    int64_t lastSoundAt = std::numeric_limits<int64_t>::min() / 2;
    bool tailSilent = true;
    float grainShare = 0.0f;
    float grainShareStep = 0.01f;
    double centring = 0.0;
    // Share of each grain's delay error taken out at the next grain.
    static constexpr double centringGain = 0.2;

    // Linear copy of the left resampled samples the splice search reads.
    std::vector<float> searchScratch;
    // The candidates planned for the next splice, [aheadFrom, aheadUntil) around aheadCentre:
    // the energies of their stretches, slid on from aheadFrom as the signal comes in (the first
    // energiesDone of them), and the scores before the penalties of [scoredFrom, scoredUntil)
    // (counted from aheadFrom), grown outwards from the centre until what lies further out could
    // not beat the best found (bestAhead, reckoned with the penalties expected).
    std::vector<double> aheadEnergies;
    std::vector<double> aheadScores;
    std::vector<float> aheadScratch;
    int64_t aheadFrom = 0;
    int64_t aheadUntil = 0;
    int64_t aheadCentre = 0;
    int aheadRadius = 1;
    int aheadFreeRadius = 0;
    int energiesDone = 0;
    double aheadEnergy = 0.0;
    // The loudest stretch the energies slid over: the sliding sum is trusted on stretches not
    // far quieter than that.
    double loudestEnergy = 0.0;
    int scoredFrom = 0;
    int scoredUntil = 0;
    bool leftScored = true;
    bool rightScored = true;
    double bestAhead = -1.0e18;
    // The splice penalties by distance, for the search radius of a low voice.
    std::vector<double> farPenalty;
    std::vector<double> pullPenalty;
    // The crossfade's weights for a fade of fadeWeightsLength samples, the first fadeWeightsMade
    // of them made.
    std::vector<float> fadeWeights;
    int fadeWeightsLength = -1;
    int fadeWeightsMade = 0;

    // The grain read along the track that is being made: reading a grain costs more than a whole
    // block at high rates and small blocks, so its samples are made a share per block ahead of
    // the reader, each exactly as it would be made at once. What the read depends on is taken
    // when the grain is spliced: the track as it was then (later analyses add to it), the
    // ratio to fall back on and the range of input that may be read.
    struct GrainInProgress
    {
        bool active = false;
        PitchTrack track;
        PitchTrack::Piece piece;
        double fallback = 1.0;
        double oldest = 0.0;
        double newest = 0.0;
        double source = 0.0;
        int length = 0;
        int fade = 0;
        int tailCount = 0;
        int done = 0;
        int64_t outputFrom = 0;

        // The ratio along the track at position at, from within (looked up again only when the
        // read leaves it: the read only moves forwards but for one step back).
        double ratioAlong (double at, PitchTrack::Piece& within) const noexcept
        {
            if (at >= within.until || at < within.from)
                within = track.pieceAt (at, fallback);
            return within.ratioAt (at);
        }
    };
    GrainInProgress inProgress;
    // The grain writeGrainAtLatency took last, for placing the next one once it is made.
    int placedGrain = 1;
    int placedRadius = 1;
    double placedRatio = 1.0;
    double placedNow = 0.0;
    int64_t placedAt = 0;
    // Input samples a grain may read back to (the ring holds more: a grain made over the blocks
    // after it was spliced still finds its stretch there).
    int64_t inputReach = 1;
    // Candidates scored ahead beyond the expected search on each side: the grain length and the
    // centring may move a little before the splice.
    int aheadMargin = 0;
    // No score exceeds this: the dot product of two stretches is at most the root of their
    // energies' product, and the float sums and slid energies stay far within the slack.
    static constexpr double highestScore = 1.001;
    // Score handicap per half period of the lowest voice beyond a quarter grain from the
    // nominal splice point.
    static constexpr double farSplicePenalty = 0.005;
    // With a fixed latency: score handicap across the whole search, so that of splices nearly
    // as good the one nearest the grain's place wins, and the delay stays near the latency.
    static constexpr double centrePull = 0.1;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchShifter)
};
