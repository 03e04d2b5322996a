#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <vector>

// Time-domain pitch shifter for a stereo pair: a linear resampler reads the input at the
// pitch ratio, then a grain stage lays the resampled signal back down at the input's speed,
// splicing each grain where it best matches the previous grain's tail (normalised
// cross-correlation) and joining them with a raised-cosine crossfade.
//
// The wet path is delayed by about a grain; the dry share of the mix comes from a fixed
// delay line (0.4 s at 44.1 kHz), so partial mixes hear the dry voice after the shifted one.
class PitchShifter final
{
public:
    PitchShifter() = default;

    // Sizes every buffer; the block size is not needed (processing runs sample by sample),
    // it is accepted so the shifter prepares like every other module.
    void prepare (double sampleRate, int maxBlockSize = 0);
    void reset();

    // Pitch in semitones (clamped to +-24); a change glides over 10 ms.
    void setSemitones (float semitones);
    // The same as a frequency ratio (clamped to 0.25 .. 4).
    void setRatio (float ratio);

    // Wet share in PERCENT, 0 .. 100 (the Stage amounts are wired straight to this).
    void setMix (float percent);
    // Wet share as a FRACTION, 0 .. 1: setMixFraction (1.0f) is fully shifted, no dry signal.
    void setMixFraction (float fraction);

    // Grain length in ms, clamped to 5 .. 80 (and to 80 ms of samples at the prepared rate).
    void setGrainMs (float ms);

    // In place. A one-channel buffer is treated as a pair of identical channels and only
    // channel 0 is written. Any block length works, including 0.
    void process (juce::AudioBuffer<float>& buffer);
    void process (juce::AudioBuffer<float>& buffer, int startSample, int numSamples);
    // right may be nullptr for a mono stream.
    void process (float* left, float* right, int numSamples);

    float getMix() const noexcept { return mix; }
    float getCurrentRatio() const noexcept { return currentRatio; }
    float getTargetRatio() const noexcept { return targetRatio; }
    float getGrainMs() const noexcept { return grainMs; }
    int getGrainSamples() const noexcept { return grainSamples; }
    int getMaxGrainSamples() const noexcept { return maxGrainSamples; }
    // How far the dry share of the mix lags the input.
    int getDryDelaySamples() const noexcept { return static_cast<int> (dryLine[0].size()); }
    bool isPrepared() const noexcept { return prepared; }

private:
    struct Ring
    {
        std::vector<float> data[2];
        int64_t size = 0;

        void resize (int64_t n);
        void clear();
        float& at (int ch, int64_t position) noexcept { return data[ch][static_cast<size_t> (position % size)]; }
    };

    void pushInput (float left, float right) noexcept;
    void resampleAhead() noexcept;
    bool writeGrain (bool fromNewestIfLate) noexcept;
    void pushOutput (float left, float right) noexcept;
    int grainForUse() const noexcept;
    int findSplicePoint (int64_t v, int s) noexcept;

    double sampleRate = 44100.0;
    bool prepared = false;

    float mix = 0.0f;
    float currentRatio = 1.0f;
    float targetRatio = 1.0f;
    int glideSamples = 441;
    int glideRemaining = 0;
    float glideStep = 0.0f;

    float grainMs = 20.0f;
    int grainSamples = 882;
    int maxGrainSamples = 0;
    int maxOverlap = 0;
    int maxSearch = 0;

    Ring inputRing;
    int64_t inputCount = 0;
    double readPosition = 0.0;

    Ring resampledRing;
    int64_t resampledCount = 0;
    double analysisPosition = 0.0;

    bool hasTail = false;
    std::vector<float> tail[2];
    int tailLength = 0;
    double tailEnergy = 0.0;

    Ring outputRing;
    int64_t outputWriteCount = 0;
    int64_t outputReadCount = 0;

    std::vector<float> dryLine[2];
    int dryPosition = 0;

    // Linear copy of the left resampled samples the splice search reads.
    std::vector<float> searchScratch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PitchShifter)
};
