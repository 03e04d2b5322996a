#pragma once

#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/Simd.h"

// Twice oversampling of a stereo voice by the framework's half-band polyphase IIR design at its
// highest quality, with the framework's own arithmetic step for step, so the samples are the
// same to the bit. The framework runs each channel's two all-pass paths one after the other;
// here the two channels' two paths run side by side in the four lanes of one register, which
// takes a fraction of the time.
class HalfBandOversampler final
{
public:
    HalfBandOversampler();

    // Sizes the oversampled buffer for blocks of up to maxBlockSize samples.
    void prepare (int maxBlockSize);
    void reset() noexcept;

    // The framework snaps states near zero to zero at the end of every block, which makes the
    // output depend (far below hearing) on where the blocks are cut. With an interval, they are
    // snapped every that many samples of the stream instead; 0 restores the framework's way.
    void setSnapInterval (int samples) noexcept;

    // In samples at the original rate, with its fraction.
    float getLatencyInSamples() const noexcept { return latency; }

    // The two channels of the block at twice the rate, in a buffer of its own.
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& block) noexcept;
    // The oversampled buffer back into the block's two channels.
    void processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept;

private:
    // One filter: per stage the coefficients of the four lanes (left direct, right direct,
    // left delayed, right delayed) and their states. The direct path may have one stage more
    // than the delayed one (the design gives them in fixed numbers, checked when it is made);
    // the delayed lanes of that stage compute nothing that is used.
    template <int CommonStages, bool ExtraDirectStage>
    struct Filter
    {
        static constexpr size_t numStages = CommonStages + (ExtraDirectStage ? 1u : 0u);
        dsp::simd::Float4 alphas[numStages];
        dsp::simd::Float4 states[numStages];

        void design (float transitionWidth, float stopbandDb);
        void clear() noexcept;
        static void snapToZero (dsp::simd::Float4* stageStates) noexcept;
    };

    Filter<3, true> up;
    Filter<3, false> down;
    float delayLeft = 0.0f, delayRight = 0.0f;
    // Never reached by the countdowns: the states are snapped at the ends of blocks instead.
    static constexpr int blockEnds = -1;
    int snapInterval = blockEnds;
    int upUntilSnap = blockEnds;
    int downUntilSnap = blockEnds;
    juce::AudioBuffer<float> buffer;
    float latency = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HalfBandOversampler)
};
