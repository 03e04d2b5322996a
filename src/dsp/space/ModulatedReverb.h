#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/FilterRun.h"

#include <array>
#include <limits>
#include <vector>

// Stereo comb-and-all-pass reverb (eight combs, four all-passes per side) whose combs
// read their lines at a slowly swept position, followed by a low and a high shelf.
// Fully wet: process() replaces the buffer by the reverb of its input. The combs and all-passes
// are its own: the framework's reverb has no swept comb reads and other tunings.
class ModulatedReverb final
{
public:
    struct Comb
    {
        std::vector<float> buffer;
        int writeIndex = 0;
        int delaySamples = 1;
        float feedback = 0.5f;
        float damp1 = 0.5f;
        float damp2 = 0.5f;
        float filterStore = 0.0f;
        float lfoPhase = 0.0f;
        float lfoIncrement = 0.0f;
    };

    struct Allpass
    {
        std::vector<float> buffer;
        int index = 0;
    };

    static constexpr int numCombs = 8;
    static constexpr int numAllpasses = 4;
    // Samples per pass over the combs.
    static constexpr int runScratchLength = 256;

    ModulatedReverb();

    // Sizes every delay line for the rate (the block size sizes nothing here).
    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;
    // Empties every line and filter, keeping the sweep's phase and the write positions, so the
    // next sound is swept exactly as if the silence had been processed.
    void clearTail() noexcept;
    // Moves the sweep and the write positions on as processing that many zeros would, for a
    // reverb whose lines are empty.
    void skipSilence (int numSamples) noexcept;

    // Replaces channel 0 (and 1) by the reverb of their sum.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Room size, damping and width 0..1; tone shifts in dB (-100 .. +24) of the 200 Hz low shelf
    // and the 6 kHz high shelf.
    void setRoomSize (float newRoomSize) noexcept;
    void setDamping (float newDamping) noexcept;
    void setWidth (float newWidth) noexcept;
    void setToneShift (float lowDb, float highDb) noexcept;
    // Writes roomSize and damping into all sixteen combs.
    void updateParameters() noexcept;
    // With gliding on, a setting changed once the reverb has been heard (room size, damping,
    // width, tone) moves there over 20 ms in small steps: a feedback, damping or shelf swapped at
    // once would break the waveform of the tail it is running. Off by default.
    void setGlidingSettings (bool on) noexcept { glideSettings = on; }

    // Seconds the output takes to fall fallDb (60 dB unless told) once the input stops, at a room
    // size (at any rate: the lines scale with it).
    static double ringSeconds (float roomSize, double fallDb = 60.0) noexcept;

    // Instances kept at fixed settings write these and call updateParameters().
    float roomSize = 0.5f;
    float damping = 0.5f;
    float width = 1.0f;

    float getToneLowDb() const noexcept { return toneLowDb; }
    float getToneHighDb() const noexcept { return toneHighDb; }
    const std::array<Comb, numCombs>& getCombsLeft() const noexcept { return combsLeft; }
    const std::array<Comb, numCombs>& getCombsRight() const noexcept { return combsRight; }
    const std::array<Allpass, numAllpasses>& getAllpassesRight() const noexcept { return allpassesRight; }
    // Counts tone-filter recomputations, so callers can see that repeated settings are free.
    int getToneUpdateCount() const noexcept { return toneUpdateCount; }

private:
    void updateToneFilters() noexcept;
    void writeCombSettings (float room, float damp) noexcept;
    // Starts or re-aims the glide of the comb and tone settings towards their targets.
    void aimSettingsGlide() noexcept;
    // One step of that glide, written into the combs and shelves.
    void stepSettingsGlide() noexcept;
    // Whether setters glide rather than take effect at once.
    bool glidesNow() const noexcept { return glideSettings && heard; }
    void settleSilence() noexcept;
    void advanceOverSilence (int numSamples) noexcept;
    bool isPrepared() const noexcept { return !combsLeft[0].buffer.empty(); }

    std::array<Comb, numCombs> combsLeft;
    std::array<Comb, numCombs> combsRight;
    // What the combs' lines give over a run, read before their feedback loops run.
    float combOutputs[numCombs][runScratchLength] = {};

    std::array<Allpass, numAllpasses> allpassesLeft;
    std::array<Allpass, numAllpasses> allpassesRight;
    ::dsp::BiquadRun lowShelfLeft, lowShelfRight, highShelfLeft, highShelfRight;
    juce::dsp::IIR::Coefficients<float>::Ptr lowShelfCoefficients, highShelfCoefficients;
    // The tone the shelves have now; while gliding the targets differ.
    float toneLowDb = 0.0f;
    float toneHighDb = 0.0f;
    float toneLowTarget = 0.0f, toneHighTarget = 0.0f;
    bool glideSettings = false;
    // Processed since prepare or reset: a change from here on is heard.
    bool heard = false;
    // The width the running sound has, and the glide towards the settings: the targets it aims
    // at and its steps.
    float heardWidth = 1.0f;
    float aimedRoom = -1.0f, aimedDamping = -1.0f, aimedLow = 0.0f, aimedHigh = 0.0f, aimedWidth = -1.0f;
    float roomStep = 0.0f, dampingStep = 0.0f, lowStep = 0.0f, highStep = 0.0f, widthStep = 0.0f;
    bool settingsGliding = false;
    int samplesToNextStep = 0;
    int glideSamples = 882;
    static constexpr int glideGrid = 16;
    double sampleRate = 44100.0;
    int toneUpdateCount = 0;
    // The room size and damping the combs were last given.
    float appliedRoomSize = std::numeric_limits<float>::quiet_NaN();
    float appliedDamping = std::numeric_limits<float>::quiet_NaN();
    // Silence skipped but not yet taken into the sweeps and positions.
    int pendingSilence = 0;
    static constexpr int maxPendingSilence = 8192;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModulatedReverb)
};
