#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <vector>

// Tempo-synced echo of the mono sum, fully wet, with a damped feedback path of 0.4 and an
// optional ping-pong path in which the two lines feed each other.
class StereoDelay final
{
public:
    StereoDelay() = default;

    // Lines hold 2.5 seconds at the rate.
    void prepare (const juce::dsp::ProcessSpec& processSpec);
    void reset() noexcept;
    // Empty lines give the same echoes whatever their write position: clearing is a reset, and
    // silence needs no steps.
    void clearTail() noexcept { reset(); }
    void skipSilence (int) noexcept {}

    // Delay in milliseconds, rounded to whole samples, 1 to line length − 2. Once a block has run,
    // a new delay crossfades from the old tap to the new one over 20 ms rather than jumping,
    // which would click; the first delay after prepare or reset is taken at once.
    void setDelayMs (float milliseconds) noexcept;
    // The delay for a note length at the tempo: rate index 0 "1/2", 1 "1/4", 2 "1/8", 3 "1/16".
    void setTempoSync (float bpm, int rateIndex) noexcept;
    void setPingPong (bool shouldPingPong) noexcept { pingPong = shouldPingPong; }

    // Replaces channel 0 (and 1) by the echoes of their mono sum.
    void process (const juce::dsp::ProcessContextReplacing<float>& context) noexcept;

    // Note length in milliseconds at the tempo; the rate index is clamped to 0 to 3.
    static float noteLengthMs (float bpm, int rateIndex) noexcept;
    // Seconds the echoes take to fall fallDb (60 dB unless told) once the input stops, at a delay
    // time.
    static double ringSeconds (float delayMs, double fallDb = 60.0) noexcept;

    int getDelaySamples() const noexcept { return delaySamples; }
    int getLineLength() const noexcept { return lineLength; }

private:
    int maxDelaySamples() const noexcept;
    void setDelaySamples (int samples) noexcept;
    template <bool fading>
    void run (float* left, float* right, int numSamples) noexcept;

    // Whole-sample delays on two rings of our own: the framework's line takes an integer
    // division per channel and sample to move its read and write positions, a large share of
    // the whole echo at high rates.
    std::vector<float> lineLeft, lineRight;
    int writeIndex = 0;
    int lineLength = 0;
    int delaySamples = 1;
    // The tap left while the crossfade to delaySamples runs.
    int previousDelaySamples = 1;
    int fadeLength = 882, fadePosition = 882;
    bool running = false;
    double sampleRate = 44100.0;
    bool pingPong = false;
    float dampingCoefficient = 0.3f;
    float lowpassLeft = 0.0f;
    float lowpassRight = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StereoDelay)
};
