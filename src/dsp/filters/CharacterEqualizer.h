#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "dsp/blocks/FilterRun.h"

#include <array>
#include <atomic>
#include <cstdint>

// One voicing of the Character EQ: where the three bands sit, how wide they are,
// how much of each gain knob they apply, and the soft saturation after them.
struct CharacterEqCurve
{
    float lowHz, midHz, highHz;
    float lowQ, midQ, highQ;
    float drive;
    float lowGainMultiplier, midGainMultiplier, highGainMultiplier;
};

// Row of the curve table; any index outside 1..7 gives "Natural Balance".
CharacterEqCurve getCharacterEqCurve (int index) noexcept;

// The Character module's filters: low cut, high cut and three peak bands per channel,
// the bands placed by the chosen curve, then the curve's saturation.
class CharacterEqualizer final
{
public:
    static constexpr int numCurves = 8;

    // Everything the combined magnitude response depends on.
    struct Settings
    {
        double sampleRate = 44100.0;
        int curveIndex = 0;
        float lowGainDb = 0.0f, midGainDb = 0.0f, highGainDb = 0.0f;
        float lowCutHz = 20.0f, highCutHz = 20000.0f;
    };

    CharacterEqualizer();

    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;

    // Each setter clamps, recomputes only what changed and reports whether anything did. Once a
    // block has run, a change glides over 100 ms (bands, corners and drive move together) instead
    // of jumping, which would click; the first settings after prepare or reset are taken at once.
    bool setCurve (int index) noexcept;
    bool setLowGain (float db) noexcept;
    bool setMidGain (float db) noexcept;
    bool setHighGain (float db) noexcept;
    // Corners in Hz, clamped to 20 Hz .. 20 kHz.
    bool setLowCutHz (float hz) noexcept;
    bool setHighCutHz (float hz) noexcept;

    // First two channels in place; further channels pass unchanged.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    static float applyDrive (float x, float drive) noexcept;

    // Safe from any thread: the settings are read as one consistent snapshot, never
    // the coefficients the audio thread may be rewriting.
    Settings getSettings() const noexcept;
    double getMagnitudeForFrequency (double hz) const;
    // Combined magnitude of low band, mid band, high band, low cut and high cut (no drive).
    static double getMagnitudeForFrequency (const Settings& settings, double hz);

private:
    using Coefficients = juce::dsp::IIR::Coefficients<float>;
    using Biquad = std::array<float, 6>;

    enum Band
    {
        lowBand,
        midBand,
        highBand
    };

    // Where the sections and the drive stand: what a glide moves through, corners and centres on
    // a log scale, Q, gains and drive straight.
    struct Shape
    {
        std::array<float, 3> bandHz, bandQ, bandGainDb;
        float lowCutHz, highCutHz, drive;
    };

    static Shape shapeOf (const Settings& s) noexcept;
    static Shape between (const Shape& a, const Shape& b, float t) noexcept;
    static Biquad makePeak (double sampleRate, float hz, float q, float gainDb) noexcept;
    static Biquad makeBand (const Settings& s, Band band) noexcept;
    static Biquad makeLowCut (const Settings& s) noexcept;
    static Biquad makeHighCut (const Settings& s) noexcept;

    void updateLowBand() noexcept;
    void updateMidBand() noexcept;
    void updateHighBand() noexcept;
    void updateLowCut() noexcept;
    void updateHighCut() noexcept;
    static void assign (Coefficients& coefficients, const Biquad& values) noexcept;
    static bool storeIfChanged (float& stored, float value) noexcept;

    Settings current() const noexcept;
    void publishSettings() noexcept;
    // After a setter changed something: at once before the first block, else a glide from where
    // the sections stand now.
    void startGlide() noexcept;
    // One step of a running glide: the sections set for the next `glideStep` samples.
    void advanceGlide() noexcept;
    // The coefficients a glide step moves between, read from the sections around advanceGlide.
    void readStepEnd (std::array<::dsp::BiquadCoefficients, 5>& into) const noexcept;
    void designAll() noexcept;
    void processRun (float* left, float* right, int numChannels, int numSamples) noexcept;
    // A run within one glide step, its sections moving sample by sample.
    void processGlidingRun (float* left, float* right, int numChannels, int numSamples) noexcept;

    double sampleRate = 44100.0;
    // Both channels share each coefficient set; each channel keeps its own filter state.
    Coefficients lowBandCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Coefficients midBandCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Coefficients highBandCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Coefficients lowCutCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    Coefficients highCutCoefficients{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};

    // One channel's sections in signal order.
    struct ChannelState
    {
        ::dsp::BiquadRun lowCut, highCut, low, mid, high;
    };
    std::array<ChannelState, 2> channelStates;
    float lowGainDb = 0.0f, midGainDb = 0.0f, highGainDb = 0.0f;
    float lowCutHz = 20.0f, highCutHz = 20000.0f;
    int curveIndex = 0;

    // The glide: from where the sections stood, towards the settings, in steps of glideStep samples.
    Shape glideFrom{}, glideNow{};
    float drive = 0.0f;
    int glideLength = 882, glideLeft = 0;
    static constexpr int glideStep = 16;
    // The steps are counted on the stream, not from each block's start: a step a block boundary
    // cuts goes on in the next block from where it stood, between the same coefficients.
    int stepDone = 0;
    std::array<::dsp::BiquadCoefficients, 5> stepFrom{}, stepTo{};
    float stepDriveFrom = 0.0f;
    bool running = false;

    // Sequence-locked copy of the settings for readers on other threads: the audio
    // thread writes without waiting, a reader retries if it overlapped a write.
    std::atomic<std::uint32_t> sharedSequence{0};
    std::atomic<double> sharedSampleRate{44100.0};
    std::atomic<int> sharedCurve{0};
    std::atomic<float> sharedLowGain{0.0f}, sharedMidGain{0.0f}, sharedHighGain{0.0f};
    std::atomic<float> sharedLowCut{20.0f}, sharedHighCut{20000.0f};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CharacterEqualizer)
};
