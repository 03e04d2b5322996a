#pragma once

#include "dsp/dynamics/NoiseSuppressorBackend.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <memory>

// Neural noise reduction for the voice. The suppressor only measures, frame by frame, how much
// of the signal it would remove; the voice itself is then delayed by one frame and turned down
// by that broadband ratio, smoothed over 20 ms and blended by the amount. Works only at 48 kHz
// (the suppressor's own rate); at any other rate the audio passes untouched.
class NeuralDenoiser final
{
public:
    static constexpr int frameSize = NoiseSuppressorBackend::frameSize;
    // Input sample n leaves as output sample n + latencySamples while enabled.
    static constexpr int latencySamples = frameSize;

    NeuralDenoiser() = default;
    ~NeuralDenoiser() = default;

    // Creates the suppressor state the first time it is prepared at 48 kHz; a later prepare at
    // another rate disables processing but keeps the state until destruction.
    void prepare (double newSampleRate, int maxBlockSize = 0);
    void reset() noexcept;

    // amount 0..100 (clamped): 0 leaves the delayed voice as it is, 100 applies the whole gain.
    void setAmount (float newAmount) noexcept;

    // True when running at 48 kHz with a working suppressor: only then does it delay and process.
    bool isEnabled() const noexcept { return enabled; }

    // In place. Two or more channels: channels 0 and 1 both receive the processed mono mix of
    // the two; further channels are untouched. One channel: processed as it is.
    void process (juce::AudioBuffer<float>& buffer) noexcept;
    // One mono sample; returns it unchanged while not enabled.
    float processSample (float x) noexcept;

    // Gain of the last processed frame, 0..1.
    float getFrameGain() const noexcept { return frameGain; }

private:
    void updateSmoothing() noexcept;
    void processFrame() noexcept;

    static constexpr int queueSize = 2 * frameSize;

    double sampleRate = 44100.0;
    bool enabled = false;
    std::unique_ptr<NoiseSuppressorBackend> state;

    float inputFrame[frameSize] = {};
    float scratchFrame[frameSize] = {};
    float outputFrame[frameSize] = {};
    int inputCount = 0;

    float delayQueue[queueSize] = {};
    int writePosition = 0;
    int readPosition = 0;
    int available = 0;

    float amount = 0.0f;
    float smoothedAmount = 0.0f;
    float smoothingCoefficient = 0.0f;
    float frameGain = 1.0f;
    float smoothedGain = 1.0f;
    double previousInputEnergy = 0.0; // of the frame the suppressor's next output is made from

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeuralDenoiser)
};
